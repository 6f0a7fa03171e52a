// The laboratory's module tests end to end: the connection to the echo device, one receiver, one switch
// module with the task's relays, and every relay of a switch module in turn.

#include "LabBench.h"

#include <QTest>

namespace {

using Test = LabTask::Test;
namespace Command = SimCodes::Command;

} // namespace

// The tests here share one pattern: prepare the bench, set up the simulated devices, run one task,
// then check the report or error text and the frames the worker sent. The device setup follows
// prepare in each test, and the simulator started in initTestCase serves them all.
class LabModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void connection_data();
    void connection();
    void connectionFaults_data();
    void connectionFaults();
    void receiver_data();
    void receiver();
    void receiverFault();
    void switchModule();
    void switchModuleFault();
    void toggle();
    void toggleWithoutRelays_data();
    void toggleWithoutRelays();

private:
    LabBench m_bench;
};

void LabModuleTest::initTestCase()
{
    // Qt Test runs this once before the first test and skips the tests if it fails, so none runs
    // without a simulator.
    QVERIFY(m_bench.start());
}

void LabModuleTest::cleanup()
{
    // Qt Test calls this after every data row, also when a failed check has returned early, so the
    // tests need not stop the server themselves.
    m_bench.stopServer();
}

void LabModuleTest::connection_data()
{
    QTest::addColumn<bool>("convert");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<QList<int>>("identifiers");

    // The identifier runs through four values and wraps: the fifth echo is back at 277.
    QTest::newRow("five echoes") << false << 5 << QList<int>{277, 278, 279, 280, 277};
    // One cycle gives three frames here, because the two preliminary frames are not counted as
    // cycles.
    QTest::newRow("preliminary frames first") << true << 1 << QList<int>{199, 99, 277};
}

void LabModuleTest::connection()
{
    QFETCH(bool, convert);
    QFETCH(int, cycles);
    QFETCH(QList<int>, identifiers);
    QVERIFY(m_bench.prepare());

    QString error;
    const std::unique_ptr<Report> report =
        m_bench.run(fields(Test(1), [&](LabFields& f) { f.cycles = quint16(cycles); f.convert = convert; }).task(), &error);
    // QVERIFY2 returns from the test on failure, so the lines below never dereference a null
    // report.
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(lab(report)->ok());
    // A passing connection leaves a null text, which is stricter than an empty one, and no
    // samples.
    QVERIFY(lab(report)->text().isNull());
    QVERIFY(lab(report)->samples().isEmpty());

    const QList<SimFrame> frames = m_bench.workerFrames();
    QCOMPARE(frames.size(), identifiers.size());
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(int(frames[i].frameId()), identifiers[i]);
        // The preliminary frames, 199 and 99, carry two bytes of 0xCC.
        if (identifiers[i] < 277) {
            QCOMPARE(frames[i].payload(), QByteArray(2, char(0xCC)));
            continue;
        }
        // The fill byte moves with the identifier: 277 gives six bytes of 0xCC, 278 six of 0xCD
        // and 280 six of 0xCF.
        const char v = char(0xCC + identifiers[i] - 277);
        QCOMPARE(frames[i].payload(), QByteArray(6, v));
    }
    // The echo device counts the two kinds of frame apart, so the converted row has one echo and
    // two preliminaries for its three frames.
    QCOMPARE(m_bench.echo().echoes(), cycles);
    if (convert) {
        QCOMPARE(m_bench.echo().preliminaries(), 2);
        QVERIFY(frames[2].time - frames[1].time >= 1000);
    }
}

void LabModuleTest::connectionFaults_data()
{
    // The fault number picks the branch in connectionFaults; sent is how many frames the worker
    // sends up to and including the one that fails.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("sent");

    // Each echo has 15 ms and 20 more for each hub up to the device's.
    QTest::newRow("silent") << 0 << QStringLiteral("[0x00000115|0xcc.0xcc.0xXX.0xXX.0xXX.0xXX]") << 1;
    QTest::newRow("five data bytes") << 1 << QStringLiteral("[0x00000115|0xcc.0xcc.0xXX.0xXX.0xXX.0xXX]") << 1;
    // Two echoes succeed first. The third has identifier 277 + 2 = 279, which is 0x117, and the
    // fill byte 0xCC + 2 = 0xCE, so the error text shows which echo was awaited.
    QTest::newRow("silent from the third") << 2 << QStringLiteral("[0x00000117|0xce.0xce.0xXX.0xXX.0xXX.0xXX]") << 3;
}

void LabModuleTest::connectionFaults()
{
    QFETCH(int, fault);
    QFETCH(QString, frame);
    QFETCH(int, sent);
    QVERIFY(m_bench.prepare());
    if (fault == 0)
        m_bench.echo().silent();
    else if (fault == 1)
        m_bench.echo().wrongLength(1);
    else
        m_bench.echo().silentFrom(3);

    // Eight cycles are asked for but at most three frames are expected, which proves that the
    // worker stops at the first echo it misses. The time limit of 55 ms is 15 + 2 * 20.
    const QString error = m_bench.error(fields(Test(1), [](LabFields& f) { f.cycles = 8; }).task());
    QCOMPARE(error, QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 55, time.elapsed() >= timeOut\n"
                                   "[3] Unknown ")
                        + frame);
    QCOMPARE(m_bench.workerFrames().size(), sent);
}

void LabModuleTest::receiver_data()
{
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QVector<qint32>>("raw");
    QTest::addColumn<QVector<float>>("samples");

    // Without conversion the counts come back as plain numbers, sign included.
    QTest::newRow("raw") << false << QVector<qint32>{1000, -2000, 3000} << QVector<float>{1000.0f, -2000.0f, 3000.0f};
    // The current receiver counts 1/1024 mA.
    QTest::newRow("converted") << true << QVector<qint32>{512, -256, 1024} << QVector<float>{0.5f, -0.25f, 1.0f};
}

void LabModuleTest::receiver()
{
    QFETCH(bool, convert);
    QFETCH(QVector<qint32>, raw);
    QFETCH(QVector<float>, samples);
    QVERIFY(m_bench.prepare());
    // Receivers 5 and 7 answer besides the tested one.
    for (quint8 receiver = 6; receiver <= 15; ++receiver) {
        // Receivers 6 and 8 to 15 fall silent; 4 and 5 are below the loop's range and keep
        // answering.
        if (receiver != 7)
            m_bench.sim().receiver(receiver).silent();
    }
    // The three raw values match the three samples the task asks for, in the order the report must
    // return them.
    m_bench.sim().receiver(4).setSamples(raw);

    QString error;
    const std::unique_ptr<Report> report = m_bench.run(fields(Test(2), [&](LabFields& f) {
                                                           f.hardwareIdentifier = 4;
                                                           f.samples = 3;
                                                           f.convert = convert;
                                                       }).task(),
                                                       &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(lab(report)->ok());
    QVERIFY(lab(report)->text().isNull());
    QCOMPARE(lab(report)->samples(), samples);
    // Only the answering receivers are switched off; the tested one stays on.
    QCOMPARE(m_bench.workerFrames(4, Command::RSet).size(), 1);
    // Byte 0 of a payload is the command code and the arguments start at byte 2; here that is the
    // on flag.
    QCOMPARE(m_bench.workerFrames(4, Command::RSet).first().payload().at(2), char(1));
    for (const int receiver : {5, 7}) {
        QCOMPARE(m_bench.workerFrames(receiver, Command::RSet).size(), 1);
        QCOMPARE(m_bench.workerFrames(receiver, Command::RSet).first().payload().at(2), char(0));
    }
    // A sample of the silent receivers: having given no answer, they must not be sent a switching
    // command either.
    for (const int receiver : {6, 8, 15})
        QCOMPARE(m_bench.workerFrames(receiver, Command::RSet).size(), 0);
    QVERIFY(m_bench.sim().receiver(4).on());
}

void LabModuleTest::receiverFault()
{
    QVERIFY(m_bench.prepare());
    // The index counts from 0, so this drops the last of the three samples. The limit in the error
    // grows with the task: 15 + 3 * 20 = 75 ms.
    m_bench.sim().receiver(4).dropSample(2);
    QCOMPARE(m_bench.error(fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 4; f.samples = 3; }).task()),
             QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 75, time.elapsed() >= t\n"
                            "[1] Output current receiver"));
}

void LabModuleTest::switchModule()
{
    QVERIFY(m_bench.prepare());
    QString error;
    const std::unique_ptr<Report> report = m_bench.run(fields(Test(3), [](LabFields& f) {
                                                           f.hardwareIdentifier = 2;
                                                           f.rowsRelays = {{1, 3}, {2, 3}};
                                                       }).task(),
                                                       &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(lab(report)->ok());
    QVERIFY(lab(report)->text().isNull());
    // The arguments after the two leading bytes are the row and then the relay, in the order of
    // the task's pairs.
    const QList<SimFrame> configured = m_bench.workerFrames(2, Command::SCfg);
    QCOMPARE(configured.size(), 2);
    QCOMPARE(configured[0].payload().mid(2), QByteArray("\x01\x03", 2));
    QCOMPARE(configured[1].payload().mid(2), QByteArray("\x02\x03", 2));
    QCOMPARE(m_bench.workerFrames(2, Command::SApply).size(), 1);
    // No command filter: the hub's other switch module must not even be pinged or reset.
    QCOMPARE(m_bench.workerFrames(3).size(), 0);
    // The relays stay closed.
    const QMap<quint8, QSet<quint8>> lines{{1, {3}}, {2, {3}}};
    // Reads the simulator's resulting state as rows with their closed relays. value() gives an
    // empty default for a missing hub or module, so a missing entry fails the comparison instead
    // of crashing.
    QCOMPARE(m_bench.sim().setup().switches.value(0).value(2).lines, lines);
}

void LabModuleTest::switchModuleFault()
{
    QVERIFY(m_bench.prepare());
    // Index 1 on hub 0 is the module with hardware identifier 3. Relay 30 belongs to that module,
    // so its silence is the one thing wrong with the task.
    m_bench.sim().switchModule(0, 1).silent();
    const QString error = m_bench.error(fields(Test(3), [](LabFields& f) {
                                            f.hardwareIdentifier = 3;
                                            f.rowsRelays = {{1, 30}};
                                        }).task());
    // Just the start is compared, so the rest of the diagnostic may differ without failing the
    // test.
    QVERIFY2(error.startsWith(QStringLiteral("Device does not respond\nUsualThread::hardResponse, hub == 0, "
                                             "hardwareIdentifier == 0x03, ")),
             qPrintable(error));
    // The missing response must end the test before any relay is configured.
    QCOMPARE(m_bench.workerFrames(3, Command::SCfg).size(), 0);
}

void LabModuleTest::toggle()
{
    QVERIFY(m_bench.prepare());
    QString error;
    const std::unique_ptr<Report> report =
        m_bench.run(fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 3; }).task(), &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(lab(report)->ok());
    QVERIFY(lab(report)->text().isNull());
    // Relays 25 to 49 one at a time, each on rows 0 to 6.
    const QList<SimFrame> configured = m_bench.workerFrames(3, Command::SCfg);
    QCOMPARE(configured.size(), 25 * 7);
    // Rows change fastest: frame 8 is row 8 % 7 = 1 of relay 25 + 8 / 7 = 26.
    for (int i = 0; i < configured.size(); ++i)
        QCOMPARE(configured[i].payload().mid(2), QByteArray() + char(i % 7) + char(25 + i / 7));
    QCOMPARE(m_bench.workerFrames(3, Command::SApply).size(), 25);
    // One reset before the first relay and one after each of the 25, so no two relays are closed
    // together.
    QCOMPARE(m_bench.workerFrames(3, Command::SReset).size(), 26);
    QCOMPARE(m_bench.workerFrames(2).size(), 0);
}

void LabModuleTest::toggleWithoutRelays_data()
{
    QTest::addColumn<int>("module");
    // These identifiers belong to the main unit but are not its switch modules 2 and 3.
    QTest::newRow("transmitter") << 1;
    QTest::newRow("current receiver") << 4;
    QTest::newRow("input receiver") << 15;
}

void LabModuleTest::toggleWithoutRelays()
{
    QFETCH(int, module);
    QVERIFY(m_bench.prepare());
    // The rules let these through, but they have no relays: nothing is sent and nothing is claimed.
    QString error;
    const std::unique_ptr<Report> report =
        m_bench.run(fields(Test(4), [&](LabFields& f) { f.hardwareIdentifier = quint8(module); }).task(), &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    // The task still yields a report rather than an error, but one that is not ok and has no text
    // to explain it.
    QVERIFY(!lab(report)->ok());
    QVERIFY(lab(report)->text().isNull());
    // Not even the ping that opens a normal toggle test may be sent.
    QCOMPARE(m_bench.sim().received().size(), 0);
}

// Runs on a core application, without a GUI. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(LabModuleTest)
#include "tst_labmodule.moc"
