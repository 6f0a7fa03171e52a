// The row helpers of the survey rules on a subject of their own: which value each row looks at and which
// arguments fill its diagnostic.

#include "hardware/Hubs.h"
#include "procedures/SurveyRules.h"

#include <QtTest>

namespace {

using SurveyRules::Electrodes;
using SurveyRules::Subject;

// The order counts, as the test asks for the first broken row. The member pointers choose the
// value a row looks at, and the placeholders are filled in order: the channel first in channel
// rows, then hub, electrode or both.
const SurveyRules::Rule SurveyRows[] = {
    SurveyRules::taskHub<&Subject::a>("aHub == %1"),
    SurveyRules::taskRelay<&Subject::b>("bElectrode == %1"),
    SurveyRules::channelHub<&Subject::n>("channel == %1, nHub == %2"),
    SurveyRules::channelRelay<&Subject::m>("channel == %1, mElectrode == %2"),
    SurveyRules::channelElectrodes<&Subject::n, &Subject::a>("channel == %1, nHub == %2, nElectrode == %3"),
};

} // namespace

// Needed for Electrodes to be a column type and to be fetched by the test.
Q_DECLARE_METATYPE(SurveyRules::Electrodes)

class SurveyRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void surveyRowHelpers_data();
    void surveyRowHelpers();
};

void SurveyRowsTest::surveyRowHelpers_data()
{
    QTest::addColumn<Electrodes>("ab");
    QTest::addColumn<Electrodes>("mn");
    QTest::addColumn<QString>("diagnostic");

    // These two satisfy the task rows, so each case below breaks a row only through the electrode
    // it replaces.
    const HubElectrode a(0, 0);
    const HubElectrode b(0, 9);
    QTest::newRow("all hold") << Electrodes(a, b) << Electrodes(HubElectrode(0, 3), HubElectrode(0, 4)) << QString();
    // The task rows stand before the channel rows, so default channel electrodes are enough here
    // and in the next case.
    QTest::newRow("hub of A") << Electrodes(HubElectrode(1, 0), b) << Electrodes() << "aHub == 1";
    QTest::newRow("relay of B") << Electrodes(a, HubElectrode(0, 50)) << Electrodes() << "bElectrode == 50";
    QTest::newRow("hub of N") << Electrodes(a, b) << Electrodes(HubElectrode(0, 3), HubElectrode(2, 4))
                              << "channel == 3, nHub == 2";
    QTest::newRow("relay of M") << Electrodes(a, b) << Electrodes(HubElectrode(0, 60), HubElectrode(0, 4))
                                << "channel == 3, mElectrode == 60";
    // Hub 0 and electrode 0 pass the hub and relay rows, which leaves only the last row, the
    // comparison with the task's electrode, to break.
    QTest::newRow("N on A") << Electrodes(a, b) << Electrodes(HubElectrode(0, 3), a)
                            << "channel == 3, nHub == 0, nElectrode == 0";
}

void SurveyRowsTest::surveyRowHelpers()
{
    QFETCH(Electrodes, ab);
    QFETCH(Electrodes, mn);
    QFETCH(QString, diagnostic);
    // With one hub, index 0 is valid while the 1 and 2 used in the table are not. The count is
    // shared state, so it is set before the rules are checked.
    Hubs::instance()->setHubs(1);
    const SurveyRules::Channels channels;
    // The 3 is the channel number that fills the first placeholder of the channel diagnostics.
    const Subject subject{channels, ab, 3, mn};
    const SurveyRules::Rule* rule = TaskRules::firstBroken(SurveyRows, subject);
    // No broken rule gives a null pointer, which becomes the empty text of the "all hold" row.
    QCOMPARE(rule == nullptr ? QString() : TaskRules::diagnostic(*rule, subject), diagnostic);
}

QTEST_GUILESS_MAIN(SurveyRowsTest)
#include "SurveyRowsTest.moc"
