// The initialisation task through the real server: the result text to the character, the frames and
// pauses of a run, the receiver factors with their overrides and refusals, the supply check, the ROff
// probe, the language, and the factor files on the data card (in the private mount namespace only).

#include "SystemBench.h"

#include "records/CommandTask.h"
#include "records/ErrorReport.h"
#include "records/InitializeReport.h"
#include "records/InitializeTask.h"
#include "records/SettingsReport.h"
#include "records/SettingsTask.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <limits>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

// Used as factors that the server has to refuse. The infinity is also used negated.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Infinity = std::numeric_limits<float>::infinity();

// Identifiers 4 to 15 make twelve receivers. The literal 12 in the result texts and the 36
// trailing frames in framesOfARun rest on this range, so they change together.
constexpr quint8 FirstReceiver = 4;
constexpr quint8 LastReceiver = 15;

// The first receiver has a name of its own and the rest are numbered from it with two digits: 4
// gives "[1]RX-C", 5 gives "[1]RX01" and 15 gives "[1]RX11".
QString receiverName(quint8 receiver)
{
    return receiver == FirstReceiver ? QStringLiteral("[1]RX-C")
                                     : QStringLiteral("[1]RX%1").arg(receiver - FirstReceiver, 2, 10, QLatin1Char('0'));
}

// The line starts with its newline instead of ending with one, so lines can be joined or left out
// without separators. The trailing " *" marks a factor taken from a file on the card.
QString factorLine(quint8 receiver, const char* factor, bool fromFile = false)
{
    return QStringLiteral("\n%1: %2%3")
        .arg(receiverName(receiver), QLatin1String(factor), fromFile ? QStringLiteral(" *") : QString());
}

// Every receiver with the simulator's own factor 1.0 but those named.
QString factorLines(const QMap<quint8, QString>& lines = {})
{
    // An entry in the map replaces the whole line of its receiver. A null or empty entry adds
    // nothing, which is how a receiver without a usable factor is expected to vanish from the
    // result.
    QString text;
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        text += lines.contains(receiver) ? lines.value(receiver) : factorLine(receiver, "1.00000000");
    return text;
}

// Expected wherever a test leaves the simulated voltage alone or sets 12000. It starts with a
// newline like the factor lines, so it can follow the last of them or the bare count.
const QString DefaultSupply = QStringLiteral("\nInternal supply voltage: 12.000 V");

// The frames of one run, as "identifier:code" with "/byte" for each data byte after the command identifier.
QStringList words(const QList<SimFrame>& frames)
{
    QStringList result;
    for (const SimFrame& frame : frames) {
        const QByteArray data = frame.payload();
        // Byte 0 is the command code. Byte 1, the command identifier, differs from frame to frame
        // and is left out, so that runs can be compared with fixed text. A frame to 0 with the
        // bytes 20, identifier, 0 becomes "0:20/0".
        QString word = QString::number(frame.frameId()) + QLatin1Char(':') + QString::number(quint8(data.at(0)));
        for (int i = 2; i < data.size(); ++i)
            word += QLatin1Char('/') + QString::number(quint8(data.at(i)));
        result.append(word);
    }
    return result;
}

// Just the identifier and the two flags matter to these tests; the other values are fixed ones
// that the server accepts. With tempest set the server refuses the task, which the tests use to
// get a predictable error.
SettingsTask settings(quint32 identifier, bool sixtySamplesPerSecond, bool tempest = false)
{
    return SettingsTask(identifier, 0.1f, 2.0e8f, 5, 3, 100.0f, 20, 1, 40, 8, 5, sixtySamplesPerSecond, tempest);
}

// The data card as the tests see it inside their private mount namespace.
namespace Card {

const QString Mount = QStringLiteral("/mnt/mmcblk0p1");
const QString Folder = QStringLiteral("/mnt/mmcblk0p1/assigned");

bool isPrivate()
{
    // An unset variable, or any value but exactly "ON", counts as not private, so the default is
    // to leave the mount point alone.
    return qEnvironmentVariable("SERVERSIDE_PRIVATE_NAMESPACES") == QLatin1String("ON");
}

bool setWritable(bool writable)
{
    // With MS_REMOUNT the kernel ignores the source and the file system type, hence the null
    // pointers. The result is false when the remount fails, for instance without the needed
    // privilege or, on the way to read-only, while a file is still open for writing.
    return ::mount(nullptr, "/mnt/mmcblk0p1", nullptr, MS_REMOUNT | (writable ? 0 : MS_RDONLY), nullptr) == 0;
}

bool readOnly()
{
    // A failing statvfs also gives false, so a check for a read-only card cannot pass by accident
    // when the card is not there.
    struct statvfs status;
    return ::statvfs("/mnt/mmcblk0p1", &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

// Files by name; a null content makes a folder of that name, which no one can open as a file.
bool prepare(const QMap<QString, QByteArray>& entries)
{
    // The old folder is removed with its content first, so the card holds exactly the given
    // entries afterwards. With no entries the folder itself is missing, which is a state of its
    // own that the server has to cope with.
    if (!setWritable(true))
        return false;
    bool done = QDir(Folder).removeRecursively();
    if (!entries.isEmpty())
        done = done && QDir().mkpath(Folder);
    // The loop ends at the first entry that fails, and the result tells the test.
    for (auto entry = entries.cbegin(); done && entry != entries.cend(); ++entry) {
        const QString path = Folder + QLatin1Char('/') + entry.key();
        // Null and empty differ here: QByteArray() makes a folder, while QByteArray("") makes an
        // empty file.
        if (entry.value().isNull()) {
            done = QDir().mkdir(path);
        } else {
            QFile file(path);
            // A short write counts as a failure. The file is closed when it leaves this block,
            // which has to happen before the card can be remounted read-only below.
            done = file.open(QIODevice::WriteOnly) && file.write(entry.value()) == entry.value().size();
        }
    }
    // The remount stands first in the condition, so it also happens when an earlier step failed.
    // The other way round, the short circuit would leave the card writable.
    return setWritable(false) && done;
}

// Every file of the folder with its content.
QMap<QString, QByteArray> files()
{
    // Subfolders are not listed and a file that cannot be opened is left out. A missing folder
    // gives an empty map.
    QMap<QString, QByteArray> result;
    for (const QString& name : QDir(Folder).entryList(QDir::Files)) {
        QFile file(Folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            result.insert(name, file.readAll());
    }
    return result;
}

} // namespace Card

// This has to be a macro: QSKIP returns from the function it is expanded in, so inside a helper
// function it would leave the helper and the test would go on. It belongs before the first access
// to the card.
#define REQUIRE_PRIVATE_CARD()                                                                                   \
    if (!Card::isPrivate())                                                                                      \
    QSKIP("The data card cases run only in the private mount namespace of a root test run "                      \
          "(SERVERSIDE_PRIVATE_NAMESPACES is not ON); they never touch the host's /mnt")

// A run has three endings: a result (reported is true), an error with its text, or no matching
// answer at all, which leaves both members at their defaults. Checking just that reported is false
// does not tell the last two apart, so the failure tests compare the text as well.
struct Outcome
{
    bool reported = false;
    QString text; // the result, or the error text
};

} // namespace

// Needed to carry an Outcome in a test data column, as internalSupply_data does. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

class InitializeTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test function and each of
    // its data rows. So the simulator is started once, while the card is emptied and the server
    // stopped for every row.
    void initTestCase();
    void init();
    void cleanup();

    void everyReceiver();
    void framesOfARun();
    void noReceiver();
    void receiverFactorWords_data();
    void receiverFactorWords();
    void failedFactorReadDoesNotStopTheRun();
    void internalSupply_data();
    void internalSupply();
    void silentSupplyManager();
    void toolBoardSkipsSupplyCheck();
    void rateFollowsTheSettings();
    void ROffSupportShapesReceiverCommands();
    void language();

    void factorFilesWritten();
    void resetRemovesEveryFile();
    void fileOverride_data();
    void fileOverride();
    void fileOfASilentOrRefusedReceiverIsNotUsed();
    void unusableAssignedFactorsWriteNoFile();
    void unwritableFileFailsTheTaskAfterTheRest();

private:
    // The defaults describe a plain initialisation: English, the files on the card kept and no
    // factors assigned.
    Outcome run(quint8 locale = 0, bool resetAssignedFactors = false, const QMap<quint8, float>& factors = {});
    ModuleSim& sim() { return m_bench.sim(); }

    SystemBench m_bench;
    // Incremented before use, so the runs start at 101 and stay clear of the small identifiers
    // that the settings and command tasks here are given by hand.
    quint32 m_identifier = 100;
};

void InitializeTest::initTestCase()
{
    // A failure here ends the whole test program, since no test can do without the simulator.
    QVERIFY(m_bench.startSimulator());
}

void InitializeTest::init()
{
    // Removes factor files left by the test before, which would otherwise override the simulated
    // factors. Outside the private namespace nothing under the mount point is touched.
    if (Card::isPrivate())
        QVERIFY(Card::prepare({}));
}

void InitializeTest::cleanup()
{
    // The tests start the server themselves, because some need other start arguments or have to
    // prepare the card first. Stopping it here also covers tests that end early at a failed check.
    m_bench.stopServer();
}

Outcome InitializeTest::run(quint8 locale, bool resetAssignedFactors, const QMap<quint8, float>& factors)
{
    // A new identifier for each run lets the check below reject an answer that belongs to another
    // task.
    const quint32 identifier = ++m_identifier;
    const std::unique_ptr<Report> report =
        m_bench.answer(InitializeTask(identifier, locale, resetAssignedFactors, factors));
    Outcome outcome;
    if (report == nullptr || report->identifier() != identifier)
        return outcome;
    if (const auto* initialize = reportIf<InitializeReport>(report)) {
        outcome.reported = true;
        outcome.text = initialize->result();
    } else if (const auto* error = reportIf<ErrorReport>(report)) {
        outcome.text = error->errorString();
    }
    return outcome;
}

void InitializeTest::everyReceiver()
{
    QVERIFY(m_bench.startServer());
    // 20000 / 8388608 is 0.0023841857..., which rounds to 0.00238419 at eight decimals. A negative
    // factor is valid too. 123.456789 has no exact float; the nearest one prints as 123.45678711.
    sim().receiver(4).setFactor(20000.0f / 8388608.0f);
    sim().receiver(5).setFactor(-0.5f);
    sim().receiver(15).setFactor(123.456789f);
    // The simulator takes millivolts and the result shows volts with three decimals: 12600 becomes
    // "12.600 V".
    sim().supplyManager().setInternalSupplyVoltage(12600);

    const Outcome outcome = run();
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("12 / 12\n")
                               + factorLines({{4, factorLine(4, "0.00238419")},
                                              {5, factorLine(5, "-0.50000000")},
                                              {15, factorLine(15, "123.45678711")}})
                               + QStringLiteral("\nInternal supply voltage: 12.600 V\n\nROff: +"));
}

void InitializeTest::framesOfARun()
{
    QVERIFY(m_bench.startServer());
    // Empties the record of frames, so that the indices below count from the first frame of this
    // run.
    sim().clear();
    QVERIFY(run().reported);

    const QList<SimFrame> frames = sim().received();
    const QStringList sent = words(frames);
    QStringList expected;
    // Two frames for each receiver in the order of the identifiers, which makes 24 entries at
    // indices 0 to 23. The supply manager's seven follow at 24 to 30, then the probe of receiver 5
    // at 31 and 32.
    for (int receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        expected << QStringLiteral("%1:0").arg(receiver) << QStringLiteral("%1:69").arg(receiver);
    // The supply manager's charge switch is off while the supply is read, then on again.
    expected << "0:0" << "0:20/0" << "0:16" << "0:17" << "0:19" << "0:21" << "0:20/1";
    expected << "5:0" << "5:71/0";
    // The 36 further frames are twelve pings, twelve changes to the other rate and twelve changes
    // back. Together with the 33 before them a run has 69 frames.
    QCOMPARE(sent.size(), expected.size() + 36);
    QCOMPARE(sent.mid(0, expected.size()), expected);

    // Every answering receiver to the other rate, then back to the one of the settings, in the order the
    // pings found them.
    const QStringList pings = sent.mid(expected.size(), 12);
    // Both lists are built from the pings as they really came, so the rate frames must follow that
    // same order, whatever it was.
    QStringList other;
    QStringList back;
    for (const QString& ping : pings) {
        const QString receiver = ping.section(QLatin1Char(':'), 0, 0);
        other << receiver + QStringLiteral(":65/1");
        back << receiver + QStringLiteral(":65/0");
    }
    // The order of these pings is not fixed, so both sides are sorted before they are compared.
    // The sort is by text, with "10:0" before "4:0", which does no harm as both sides use it.
    QStringList sortedPings = pings;
    std::sort(sortedPings.begin(), sortedPings.end());
    QStringList allPings;
    for (int receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        allPings << QStringLiteral("%1:0").arg(receiver);
    std::sort(allPings.begin(), allPings.end());
    QCOMPARE(sortedPings, allPings);
    QCOMPARE(sent.mid(expected.size() + 12, 12), other);
    QCOMPARE(sent.mid(expected.size() + 24, 12), back);

    // Indices into the frames of the run: after the 24 receiver frames, "0:0" is at 24, "0:20/0"
    // at 25 and "0:16" at 26. Adding a frame before the supply check moves both.
    const int chargeOff = 25;
    const int external = 26;
    // The first reading must come no sooner than 100 after the charge switch went off. On failure
    // the message shows the measured gap.
    QVERIFY2(frames[external].time - frames[chargeOff].time >= 100,
             qPrintable(QString::number(frames[external].time - frames[chargeOff].time)));
    // 33 fixed frames, twelve pings and twelve rate frames put the last change to the other rate
    // at 33 + 23 = 56. The change back starts at 57, again after a pause of at least 100.
    const int lastOther = expected.size() + 23;
    QVERIFY2(frames[lastOther + 1].time - frames[lastOther].time >= 100,
             qPrintable(QString::number(frames[lastOther + 1].time - frames[lastOther].time)));
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        QCOMPARE(sim().receiver(receiver).rate(), quint8(0));
}

void InitializeTest::noReceiver()
{
    QVERIFY(m_bench.startServer());
    // A silent receiver does not even answer the ping.
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        sim().receiver(receiver).silent();

    const Outcome outcome = run();
    QVERIFY(outcome.reported);
    // Finding no receiver is a result and not an error. The count ends with a newline and the
    // supply line begins with one, so an empty line stands where the factors would be.
    QCOMPARE(outcome.text, QStringLiteral("0 / 12\n") + DefaultSupply + QStringLiteral("\n\nROff: -"));
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver) {
        // A receiver that left the ping unanswered is sent neither the factor read nor a rate.
        QCOMPARE(sim().receiver(receiver).count(SimCodes::Command::RRead), 0);
        QCOMPARE(sim().receiver(receiver).count(SimCodes::Command::RRate), 0);
    }
}

void InitializeTest::receiverFactorWords_data()
{
    QTest::addColumn<float>("factor");
    // Null: the receiver has no factor and no line.
    QTest::addColumn<QString>("line");

    // Not finite or equal to zero, negative zero included, means no factor. Whatever else the
    // receiver sends is taken as it is: the smallest subnormal counts although it prints as
    // 0.00000000, and there is no upper limit at 3.0e9.
    QTest::newRow("NaN") << NaN << QString();
    QTest::newRow("infinite") << Infinity << QString();
    QTest::newRow("minus infinite") << -Infinity << QString();
    QTest::newRow("zero") << 0.0f << QString();
    QTest::newRow("minus zero") << -0.0f << QString();
    QTest::newRow("smallest subnormal") << std::numeric_limits<float>::denorm_min() << factorLine(7, "0.00000000");
    QTest::newRow("large") << 3.0e9f << factorLine(7, "3000000000.00000000");
}

void InitializeTest::receiverFactorWords()
{
    QFETCH(float, factor);
    QFETCH(QString, line);

    QVERIFY(m_bench.startServer());
    sim().receiver(7).setFactor(factor);
    const Outcome outcome = run();
    QVERIFY(outcome.reported);
    // A refused factor lowers the count to 11 and drops the line, but the run still succeeds. The
    // null line goes straight into factorLines, where it adds nothing.
    QCOMPARE(outcome.text, QStringLiteral("%1 / 12\n").arg(line.isNull() ? 11 : 12) + factorLines({{7, line}})
                               + DefaultSupply + QStringLiteral("\n\nROff: +"));
}

void InitializeTest::failedFactorReadDoesNotStopTheRun()
{
    QVERIFY(m_bench.startServer());
    // The receiver still answers its ping, so it counts as present and the run goes on to a read
    // that times out.
    sim().receiver(7).ignore(SimCodes::Command::RRead);
    sim().supplyManager().setInternalSupplyVoltage(12600);
    sim().clear();

    const Outcome outcome = run();
    QVERIFY(!outcome.reported);
    quint8 commandIdentifier = 0;
    // The error text quotes the command identifier, which the server chose during the run, so it
    // is taken from the recorded frame. If there were several such reads, the last one would
    // count.
    for (const SimFrame& frame : sim().received()) {
        if (frame.frameId() == 7 && quint8(frame.payload().at(0)) == SimCodes::Command::RRead)
            commandIdentifier = quint8(frame.payload().at(1));
    }
    // The text numbers receivers from the first one: identifier 7 is 7 - 4 = 3, hence "#03", while
    // the frame shows the full 0x00000007.
    QCOMPARE(outcome.text, QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, "
                                          "time.elapsed() >= timeOut\n[1] Input voltage receiver #03 "
                                          "[0x00000007|0x4c.0x%1.0xXX.0xXX.0xXX.0xXX]")
                               .arg(commandIdentifier, 2, 16, QLatin1Char('0')));
    // The receivers after it, the supply, the probe and the rates were all handled.
    QCOMPARE(sim().receiver(15).count(SimCodes::Command::RRead), 1);
    QCOMPARE(sim().supplyManager().count(SimCodes::Command::SMInt), 1);
    QCOMPARE(sim().receiver(5).count(SimCodes::Command::ROff), 1);
    // Receiver 7 is included: a failed read does not keep it from being switched to the other rate
    // and back.
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        QCOMPARE(sim().receiver(receiver).count(SimCodes::Command::RRate), 2);
}

void InitializeTest::internalSupply_data()
{
    QTest::addColumn<quint16>("internal");
    QTest::addColumn<Outcome>("expected");

    // The simulator's own factors stay untouched here, so the rows differ just in the supply
    // voltage and in how the run ends.
    const QString factors = QStringLiteral("12 / 12\n") + factorLines();
    QTest::newRow("12600") << quint16(12600)
                           << Outcome{true, factors + "\nInternal supply voltage: 12.600 V\n\nROff: +"};
    // 11000 still passes and 10999 does not, so the minimum itself is allowed. On a low supply the
    // error replaces the whole result, the factor lines included.
    QTest::newRow("11000") << quint16(11000)
                           << Outcome{true, factors + "\nInternal supply voltage: 11.000 V\n\nROff: +"};
    QTest::newRow("10999") << quint16(10999)
                           << Outcome{false, "Low internal supply voltage\nInitializeThread::run, intSupplyVoltage == "
                                             "10999, intSupplyVoltage < "
                                             "Hardware::SupplyManager::Property::MinSupplyVoltage"};
    QTest::newRow("0") << quint16(0)
                       << Outcome{false, "Low internal supply voltage\nInitializeThread::run, intSupplyVoltage == 0, "
                                         "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage"};
}

void InitializeTest::internalSupply()
{
    QFETCH(quint16, internal);
    QFETCH(Outcome, expected);

    QVERIFY(m_bench.startServer());
    sim().supplyManager().setInternalSupplyVoltage(internal);
    // The external reading is not judged here.
    sim().supplyManager().setExternalSupplyVoltage(0);
    const Outcome outcome = run();
    QCOMPARE(outcome.reported, expected.reported);
    QCOMPARE(outcome.text, expected.text);
    // A low supply does not stop the probe and the rates.
    QCOMPARE(sim().receiver(5).count(SimCodes::Command::ROff), 1);
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        QCOMPARE(sim().receiver(receiver).count(SimCodes::Command::RRate), 2);
}

void InitializeTest::silentSupplyManager()
{
    QVERIFY(m_bench.startServer());
    sim().supplyManager().silent();
    sim().clear();

    const Outcome outcome = run();
    QVERIFY(!outcome.reported);
    quint8 commandIdentifier = 0;
    // The supply manager has identifier 0, and the ping is the one frame it should get, so this
    // finds the ping's command identifier for the error text.
    for (const SimFrame& frame : sim().received()) {
        if (frame.frameId() == 0)
            commandIdentifier = quint8(frame.payload().at(1));
    }
    QCOMPARE(outcome.text, QStringLiteral("Device does not respond\nUsualThread::hardResponse, hub == 0, "
                                          "hardwareIdentifier == 0x00, commandIdentifier == 0x%1, "
                                          "!waitMessage(hub, hardwareIdentifier, Hardware::General::Message::RePing, "
                                          "commandIdentifier, Hardware::Property::SoftTimeout)\n[1] Supply manager")
                               .arg(commandIdentifier, 2, 16, QLatin1Char('0')));
    // Only the ping: the chain ends there, and the run goes on.
    QCOMPARE(sim().supplyManager().commands(), 1);
    QCOMPARE(sim().receiver(5).count(SimCodes::Command::ROff), 1);
    QCOMPARE(sim().receiver(15).count(SimCodes::Command::RRate), 2);
}

void InitializeTest::toolBoardSkipsSupplyCheck()
{
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));
    // A voltage that would fail the check, so a successful run proves that the check was skipped
    // and not merely passed. The count of 0 commands below shows that not even a ping was sent.
    sim().supplyManager().setInternalSupplyVoltage(10999);
    sim().clear();

    const Outcome outcome = run();
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("12 / 12\n") + factorLines() + QStringLiteral("\n\nROff: +"));
    QCOMPARE(sim().supplyManager().commands(), 0);
}

void InitializeTest::rateFollowsTheSettings()
{
    QVERIFY(m_bench.startServer());
    // With sixty samples per second chosen, a run has to end at rate 1 instead of 0.
    QVERIFY(reportAs<SettingsReport>(m_bench.answer(settings(1, true))) != nullptr);
    QVERIFY(run().reported);
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        QCOMPARE(sim().receiver(receiver).rate(), quint8(1));

    // A refused settings task stores none of its values, the rate included.
    QVERIFY(!m_bench.error(settings(2, false, true)).isEmpty());
    sim().clear();
    QVERIFY(run().reported);
    // Shows that the run really switched the rate twice. Without this the rate of 1 could be left
    // over from the run before.
    QCOMPARE(sim().receiver(9).count(SimCodes::Command::RRate), 2);
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        QCOMPARE(sim().receiver(receiver).rate(), quint8(1));

    QVERIFY(reportAs<SettingsReport>(m_bench.answer(settings(3, false))) != nullptr);
    QVERIFY(run().reported);
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        QCOMPARE(sim().receiver(receiver).rate(), quint8(0));
}

void InitializeTest::ROffSupportShapesReceiverCommands()
{
    QVERIFY(m_bench.startServer());
    // The length is given explicitly, as the two bytes are binary data. The first one selects
    // receiver 6, where the counts below look for the command.
    const CommandTask switchOn(7, QByteArrayLiteral("rxSet"), QByteArray("\x06\x01", 2), 0);
    const QString noCommands = QStringLiteral("Invalid task\nCore::performTask, taskCode == 1");
    // A server without this kind of task refuses it with exactly this text, and then there is
    // nothing to test. Any other error does not skip and shows up in the checks below.
    if (m_bench.error(switchOn) == noCommands)
        QSKIP("Single module commands are not built into this server yet");

    // The last nine characters are two newlines and "ROff: +", so the factors and the supply are
    // left out of the comparison.
    QCOMPARE(run().text.right(9), QStringLiteral("\n\nROff: +"));
    sim().clear();
    QVERIFY(m_bench.answer(switchOn) != nullptr);
    QCOMPARE(sim().receiver(6).count(SimCodes::Command::RSet), 1);
    QCOMPARE(sim().receiver(6).count(SimCodes::Command::ROff), 1);

    // Receivers that leave ROff unanswered: the probe finds out, and the command is no longer sent.
    for (quint8 receiver = 5; receiver <= LastReceiver; ++receiver)
        sim().receiver(receiver).ignore(SimCodes::Command::ROff);
    // An unanswered ROff is no error. The run is reported as usual and just the sign at the end
    // changes.
    const Outcome outcome = run();
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text.right(9), QStringLiteral("\n\nROff: -"));
    sim().clear();
    QVERIFY(m_bench.answer(switchOn) != nullptr);
    QCOMPARE(sim().receiver(6).count(SimCodes::Command::RSet), 1);
    QCOMPARE(sim().receiver(6).count(SimCodes::Command::ROff), 0);
}

void InitializeTest::language()
{
    QVERIFY(m_bench.startServer());
    // A refused settings task serves as the probe for the language: its error text is translated
    // and it changes no setting. The diagnostic after the first line stays the same in both
    // languages.
    const SettingsTask refused = settings(9, false, true);
    const QString diagnostic =
        QStringLiteral("\nSettingsThread::validateTask, tempest && !Hardware::TransmitterController::Property::Available");
    QCOMPARE(m_bench.error(refused), QStringLiteral("Invalid task") + diagnostic);

    // The translation is installed before the supply check, so its own text is Russian already.
    sim().supplyManager().setInternalSupplyVoltage(10999);
    // The run fails, yet the language it brought stays in force for the tasks after it, as the
    // next check shows.
    const Outcome russian = run(1);
    QVERIFY(!russian.reported);
    QCOMPARE(russian.text, QStringLiteral("Низкое внутреннее напряжение питания\nInitializeThread::run, "
                                          "intSupplyVoltage == 10999, intSupplyVoltage < "
                                          "Hardware::SupplyManager::Property::MinSupplyVoltage"));
    QCOMPARE(m_bench.error(refused), QStringLiteral("Недействительное задание") + diagnostic);
    // Any other code than 1 is English; the result text itself is never translated.
    sim().supplyManager().setInternalSupplyVoltage(12000);
    QVERIFY(run(2).reported);
    QCOMPARE(m_bench.error(refused), QStringLiteral("Invalid task") + diagnostic);
    // Back to Russian first, because the run with code 2 already left the server in English.
    // Otherwise the step to code 0 would prove nothing.
    QVERIFY(run(1).reported);
    QCOMPARE(m_bench.error(refused), QStringLiteral("Недействительное задание") + diagnostic);
    const Outcome english = run(0);
    QVERIFY(english.reported);
    QCOMPARE(english.text, QStringLiteral("12 / 12\n") + factorLines() + DefaultSupply + QStringLiteral("\n\nROff: +"));
    QCOMPARE(m_bench.error(refused), QStringLiteral("Invalid task") + diagnostic);
}

void InitializeTest::factorFilesWritten()
{
    REQUIRE_PRIVATE_CARD();
    QVERIFY(m_bench.startServer());
    // 200 and 0 are not receivers: their files are written all the same, but they add no line and
    // do not change the count. 0.0000123456 becomes 0.00001235 at eight decimals.
    const Outcome outcome = run(0, false,
                                {{4, 20000.0f / 8388608.0f}, {5, 0.0000123456f}, {15, -2.5f}, {200, 1.5f}, {0, 3.0f}});
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("12 / 12\n")
                               + factorLines({{4, factorLine(4, "0.00238419", true)},
                                              {5, factorLine(5, "0.00001235", true)},
                                              {15, factorLine(15, "-2.50000000", true)}})
                               + DefaultSupply + QStringLiteral("\n\nROff: +"));
    // The file name is the identifier in two lower-case hexadecimal digits, so 15 is "0x0f" and
    // 200 is "0xc8". The content is the factor with eight decimals and no newline.
    const QMap<QString, QByteArray> expected{{"0x00", "3.00000000"},
                                             {"0x04", "0.00238419"},
                                             {"0x05", "0.00001235"},
                                             {"0x0f", "-2.50000000"},
                                             {"0xc8", "1.50000000"}};
    QCOMPARE(Card::files(), expected);
    QVERIFY(Card::readOnly());

    // The files outlive the task: a plain initialisation reads them again.
    const Outcome again = run();
    QCOMPARE(again.text, outcome.text);
}

void InitializeTest::resetRemovesEveryFile()
{
    REQUIRE_PRIVATE_CARD();
    // 0xff belongs to no receiver, so it shows that the reset removes more than the files of the
    // twelve.
    QVERIFY(Card::prepare({{"0x05", "0.5"}, {"0x06", "0.25"}, {"0xff", "9"}}));
    QVERIFY(m_bench.startServer());

    // The old files go first, then the new ones are written.
    Outcome outcome = run(0, true, {{6, 0.125f}});
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("12 / 12\n") + factorLines({{6, factorLine(6, "0.12500000", true)}})
                               + DefaultSupply + QStringLiteral("\n\nROff: +"));
    QCOMPARE(Card::files(), (QMap<QString, QByteArray>{{"0x06", "0.12500000"}}));
    QVERIFY(Card::readOnly());

    outcome = run(0, true);
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("12 / 12\n") + factorLines() + DefaultSupply + QStringLiteral("\n\nROff: +"));
    // A reset without new factors removes the folder itself, not just the files in it.
    QVERIFY(!QFileInfo::exists(Card::Folder));
    QVERIFY(Card::readOnly());
}

void InitializeTest::fileOverride_data()
{
    QTest::addColumn<QByteArray>("content");
    // Null: the receiver's own factor stands.
    QTest::addColumn<QString>("line");

    QTest::newRow("written form") << QByteArray("0.50000000") << factorLine(5, "0.50000000", true);
    // Leading white space is skipped and reading stops after the first number, so "volts" and the
    // second line are ignored.
    QTest::newRow("white space and more") << QByteArray(" \n\t0.75 volts\n2") << factorLine(5, "0.75000000", true);
    QTest::newRow("exponent") << QByteArray("-1e-3") << factorLine(5, "-0.00100000", true);
    QTest::newRow("not a number") << QByteArray("abc") << QString();
    // Empty but not null, so prepare makes a real file of length 0. The folder row below passes a
    // null array instead.
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("zero") << QByteArray("0.00000000") << QString();
    QTest::newRow("nan") << QByteArray("nan") << QString();
    QTest::newRow("inf") << QByteArray("inf") << QString();
    // Larger than the greatest float, about 3.4e38, so the file is treated as unusable, like the
    // other rows without a line.
    QTest::newRow("beyond float") << QByteArray("1e39") << QString();
    // A folder of the file's name cannot be read as a file.
    QTest::newRow("folder") << QByteArray() << QString();
}

void InitializeTest::fileOverride()
{
    REQUIRE_PRIVATE_CARD();
    QFETCH(QByteArray, content);
    QFETCH(QString, line);

    QVERIFY(Card::prepare({{"0x05", content}}));
    QVERIFY(m_bench.startServer());
    // Differs from the simulator's 1.0 and from the usable values in the rows, so the result shows
    // which source was used. An unusable file is no error: the receiver keeps its 0.25 and the
    // line has no " *".
    sim().receiver(5).setFactor(0.25f);
    const Outcome outcome = run();
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("12 / 12\n")
                               + factorLines({{5, line.isNull() ? factorLine(5, "0.25000000") : line}})
                               + DefaultSupply + QStringLiteral("\n\nROff: +"));
}

void InitializeTest::fileOfASilentOrRefusedReceiverIsNotUsed()
{
    REQUIRE_PRIVATE_CARD();
    QVERIFY(Card::prepare({{"0x05", "0.5"}, {"0x06", "0.5"}, {"0x07", "0.5"}}));
    QVERIFY(m_bench.startServer());
    // A file replaces the factor of a receiver that answers with a usable one; it cannot stand in
    // for a missing one. These three are left out in spite of their files, so 12 - 3 = 9.
    sim().receiver(5).silent();
    sim().receiver(6).setFactor(NaN);
    sim().receiver(7).setFactor(0.0f);
    const Outcome outcome = run();
    QVERIFY(outcome.reported);
    // The probe goes to receiver 5, which is silent here, and is not repeated with another one, so
    // the sign is "-" although others answer.
    QCOMPARE(outcome.text, QStringLiteral("9 / 12\n") + factorLines({{5, QString()}, {6, QString()}, {7, QString()}})
                               + DefaultSupply + QStringLiteral("\n\nROff: -"));
}

void InitializeTest::unusableAssignedFactorsWriteNoFile()
{
    REQUIRE_PRIVATE_CARD();
    QVERIFY(Card::prepare({{"0x07", "0.5"}}));
    QVERIFY(m_bench.startServer());

    // As if those entries were not in the task: the file already there stays, none is made for the others.
    const Outcome outcome = run(0, false, {{7, NaN}, {8, Infinity}, {9, -Infinity}, {10, 0.0f}, {11, 0.375f}});
    QVERIFY(outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("12 / 12\n")
                               + factorLines({{7, factorLine(7, "0.50000000", true)},
                                              {11, factorLine(11, "0.37500000", true)}})
                               + DefaultSupply + QStringLiteral("\n\nROff: +"));
    // The content is still "0.5" and not "0.50000000", so the file was left as it was and not
    // written again with the same value.
    QCOMPARE(Card::files(), (QMap<QString, QByteArray>{{"0x07", "0.5"}, {"0x0b", "0.37500000"}}));

    // Nothing usable at all: the card is not even remounted.
    QVERIFY(run(0, false, {{8, NaN}}).reported);
    QVERIFY(!Card::files().contains(QStringLiteral("0x08")));
}

void InitializeTest::unwritableFileFailsTheTaskAfterTheRest()
{
    REQUIRE_PRIVATE_CARD();
    // A folder in place of the file makes opening it fail even for root, whom file permissions
    // would not stop.
    QVERIFY(Card::prepare({{"0x05", QByteArray()}}));
    QVERIFY(m_bench.startServer());
    sim().clear();

    // The blocked entry stands between two good ones, so the files for 4 and 6 show that writing
    // goes on after the failure.
    const Outcome outcome = run(0, false, {{4, 0.5f}, {5, 0.25f}, {6, 0.125f}});
    QVERIFY(!outcome.reported);
    QCOMPARE(outcome.text, QStringLiteral("Initialization error\nInitializeThread::writeAssignedFactors, "
                                          "hardwareIdentifier == 0x05, "
                                          "!file.open(QIODevice::WriteOnly | QIODevice::Truncate)"));
    // The other files, the factors, the supply, the probe and the rates were all handled.
    QCOMPARE(Card::files(), (QMap<QString, QByteArray>{{"0x04", "0.50000000"}, {"0x06", "0.12500000"}}));
    QVERIFY(Card::readOnly());
    QCOMPARE(sim().receiver(15).count(SimCodes::Command::RRead), 1);
    QCOMPARE(sim().supplyManager().count(SimCodes::Command::SMInt), 1);
    QCOMPARE(sim().receiver(5).count(SimCodes::Command::ROff), 1);
    QCOMPARE(sim().receiver(15).count(SimCodes::Command::RRate), 2);

    // In the language the task asked for.
    const Outcome russian = run(1, false, {{5, 0.25f}});
    QCOMPARE(russian.text, QStringLiteral("Ошибка инициализации\nInitializeThread::writeAssignedFactors, "
                                          "hardwareIdentifier == 0x05, "
                                          "!file.open(QIODevice::WriteOnly | QIODevice::Truncate)"));
    // Nothing is assigned this time, so nothing has to be written and the run succeeds. The folder
    // counts as an unreadable file and receiver 5 keeps its own factor, while 4 and 6 use the
    // files written by the failed run.
    const Outcome after = run();
    QVERIFY(after.reported);
    QCOMPARE(after.text, QStringLiteral("12 / 12\n")
                             + factorLines({{4, factorLine(4, "0.50000000", true)},
                                            {6, factorLine(6, "0.12500000", true)}})
                             + DefaultSupply + QStringLiteral("\n\nROff: +"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(InitializeTest)
#include "tst_initialize.moc"
