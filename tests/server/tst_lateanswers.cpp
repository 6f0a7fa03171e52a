// The dispatcher in-process, with a worker whose report or error already waits in the event queue when
// the worker is dropped: by a failure message, a cancel or a device error. The dropped worker's answer
// must never reach the client, so every task is answered exactly once, and one recovery runs.

#include "BusLog.h"
#include "ModuleSim.h"
#include "SimFrame.h"
#include "TaskSamples.h"

#include "hardware/CrashThread.h"
#include "hardware/UsualThread.h"
#include "records/CancelTask.h"
#include "records/CommandTask.h"
#include "records/ErrorReport.h"
#include "records/RecordCode.h"
#include "server/Core.h"

#include <QCanBusDevice>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr quint32 TaskIdentifier = 7;
constexpr quint32 CancelIdentifier = 8;
constexpr quint8 CancelCode = RecordCode::Cancel;
constexpr quint8 ErrorCode = RecordCode::Error;
constexpr quint8 TransmitterHighTemperature = 42;

// A settings task needs no module, so its worker ends without waiting for the main thread.
SettingsTask settingsTask(bool valid)
{
    return TaskSamples::settingsTask(TaskIdentifier, TaskSamples::with([valid](TaskSamples::Values& v) {
                                         if (!valid)
                                             v.maximumStackings = 254;
                                     }));
}

struct Answer
{
    quint8 code;
    quint32 identifier;
    QString text;
};

enum class Drop { FailureMessage, Cancel, DeviceError };

} // namespace

Q_DECLARE_METATYPE(Drop)

class LateAnswersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void droppedWorkerNeverAnswers_data();
    void droppedWorkerNeverAnswers();
    void droppedWorkerNeverWrites();

private:
    // Makes what the simulator has just sent reach the dispatcher at once, ahead of the queued events.
    bool deliverNow();
    int transmitterStops() const;

    ModuleSim m_sim;
    std::unique_ptr<Core> m_core;
    QCanBusDevice* m_device = nullptr;
    QList<Answer> m_answers;
};

void LateAnswersTest::initTestCase()
{
    QCoreApplication::addLibraryPath(QStringLiteral(SERVERSIDE_PLUGIN_PATH));
    qputenv("SERVERSIDE_CAN_PLUGIN", "serversidetest");
    qputenv("SERVERSIDE_CAN_INTERFACE", "can0");
    QVERIFY(m_sim.start());
}

void LateAnswersTest::init()
{
    m_answers.clear();
    // The device of the test before has left the hub, so the next connection is this test's own.
    QVERIFY(QTest::qWaitFor([this] { return m_sim.connections() == 0; }, 3000));
    m_core = std::make_unique<Core>();
    connect(
        m_core.get(), &Core::s_report, this,
        [this](const Report* report) {
            const auto* error = dynamic_cast<const ErrorReport*>(report);
            m_answers.append({report->code(), report->identifier(), error != nullptr ? error->errorString() : QString()});
        },
        Qt::DirectConnection);
    m_device = m_core->findChild<QCanBusDevice*>();
    QVERIFY(m_device != nullptr);
    QVERIFY(QTest::qWaitFor([this] { return m_device->state() == QCanBusDevice::ConnectedState; }, 3000));
    QVERIFY(m_sim.waitForConnection(1));
}

void LateAnswersTest::cleanup()
{
    m_core.reset();
    m_sim.reset();
}

bool LateAnswersTest::deliverNow()
{
    bool handled = false;
    return QMetaObject::invokeMethod(m_device, "readPending", Qt::DirectConnection, Q_RETURN_ARG(bool, handled),
                                     Q_ARG(int, 3000))
        && handled;
}

int LateAnswersTest::transmitterStops() const
{
    const QList<SimFrame> stops = BusLog::commands(m_sim, SimCodes::Identifier::Transmitter, SimCodes::Command::TStop);
    return int(std::count_if(stops.cbegin(), stops.cend(), BusLog::isRecovery));
}

void LateAnswersTest::droppedWorkerNeverAnswers_data()
{
    QTest::addColumn<bool>("validTask");
    QTest::addColumn<Drop>("drop");
    QTest::addColumn<quint8>("answerCode");
    QTest::addColumn<quint32>("answerIdentifier");
    QTest::addColumn<QString>("answerStart");

    QTest::newRow("failure message after the report") << true << Drop::FailureMessage << ErrorCode << TaskIdentifier
                                                      << QStringLiteral("Transmitter detected high temperature");
    QTest::newRow("failure message after a refusal") << false << Drop::FailureMessage << ErrorCode << TaskIdentifier
                                                     << QStringLiteral("Transmitter detected high temperature");
    QTest::newRow("cancel after the report") << true << Drop::Cancel << CancelCode << CancelIdentifier << QString();
    QTest::newRow("device error after the report") << true << Drop::DeviceError << ErrorCode << TaskIdentifier
                                                   << QStringLiteral("Data bus error");
}

void LateAnswersTest::droppedWorkerNeverAnswers()
{
    QFETCH(bool, validTask);
    QFETCH(Drop, drop);
    QFETCH(quint8, answerCode);
    QFETCH(quint32, answerIdentifier);
    QFETCH(QString, answerStart);

    const SettingsTask task = settingsTask(validTask);
    m_core->performTask(&task);
    auto* worker = m_core->findChild<UsualThread*>();
    QVERIFY(worker != nullptr);
    // The main thread serves no event meanwhile: the worker's answer stays queued behind the drop.
    QVERIFY(worker->wait(3000));
    m_sim.clear();

    switch (drop) {
    case Drop::FailureMessage:
        m_sim.failure(TransmitterHighTemperature, 0);
        QVERIFY(deliverNow());
        break;
    case Drop::Cancel: {
        const CancelTask cancel(CancelIdentifier);
        m_core->performTask(&cancel);
        break;
    }
    case Drop::DeviceError:
        m_sim.deviceError(QStringLiteral("The bus went away"));
        QVERIFY(deliverNow());
        break;
    }
    QCOMPARE(m_answers.size(), 1);

    // The queued answer is delivered now, and the recovery runs to its end.
    QVERIFY(QTest::qWaitFor([this] { return m_core->findChild<CrashThread*>() == nullptr; }, 10000));
    QTest::qWait(20);

    QCOMPARE(m_answers.size(), 1);
    QCOMPARE(m_answers[0].code, answerCode);
    QCOMPARE(m_answers[0].identifier, answerIdentifier);
    QVERIFY2(m_answers[0].text.startsWith(answerStart), qPrintable(m_answers[0].text));
    QCOMPARE(transmitterStops(), 1);
}

void LateAnswersTest::droppedWorkerNeverWrites()
{
    const CommandTask command(TaskIdentifier, QByteArrayLiteral("smSupplyVoltage"), QByteArray(1, '\0'), 0);
    m_sim.clear();
    m_core->performTask(&command);
    // The worker's frame write waits in the queue of this thread, which serves no event meanwhile.
    QThread::msleep(100);
    const CancelTask cancel(CancelIdentifier);
    m_core->performTask(&cancel);
    QVERIFY(QTest::qWaitFor([this] { return m_core->findChild<CrashThread*>() == nullptr; }, 10000));
    QVERIFY(QTest::qWaitFor([this] { return m_core->findChild<UsualThread*>() == nullptr; }, 3000));

    QCOMPARE(m_answers.size(), 1);
    QCOMPARE(m_answers[0].code, CancelCode);
    // Only the recovery reached the bus: its commands carry identifier 255, its stop broadcast none.
    for (const SimFrame& frame : m_sim.received())
        QVERIFY2(BusLog::isRecovery(frame), qPrintable(frame.toString()));
    QCOMPARE(transmitterStops(), 1);
}

QTEST_GUILESS_MAIN(LateAnswersTest)
#include "tst_lateanswers.moc"
