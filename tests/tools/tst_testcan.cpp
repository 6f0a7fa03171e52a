// The test CAN plug-in "serversidetest" loaded through QCanBus as the server loads it: its connection
// states, the frames it refuses, and what it delivers that Qt's virtual plug-in cannot (batches of several
// frames, device errors, error and invalid frames).
#include "Bytes.h"
#include "ModuleSim.h"
#include "SimListener.h"
#include "VirtualCanLine.h"

#include <QCanBus>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The data tables carry whole frames in a column, and QTest::addColumn takes only types that the
// meta-type system knows.
Q_DECLARE_METATYPE(QCanBusFrame)

namespace {

const QString Plugin = QStringLiteral("serversidetest");

QCanBusFrame frame(quint32 id, const char* hex)
{
    return QCanBusFrame(id, Bytes::hex(hex));
}

// Turning both sides into text lets one QCOMPARE check the number, the order and the content of
// the frames together.
QByteArrayList texts(const QList<QCanBusFrame>& frames)
{
    QByteArrayList list;
    for (const QCanBusFrame& frame : frames)
        list << VirtualCanLine::frame(frame);
    return list;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// starts with a fresh simulator and a newly connected device. A test that counts connections must
// therefore count the device of init() as the first.
class tst_testcan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectionStates();
    void connectionRefused();
    void writeFrames_data();
    void writeFrames();
    void batchOfThree();
    void repliesTwiceInOneBatch();
    void deviceError();
    void otherFrameTypes_data();
    void otherFrameTypes();
    void virtualCanBeside();

private:
    std::unique_ptr<ModuleSim> m_sim;
    std::unique_ptr<SimListener> m_device;
};

void tst_testcan::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan=false"));
    // QSignalSpy can only record arguments of registered types; connectionStates() and
    // deviceError() read these two back out of the recorded signals.
    qRegisterMetaType<QCanBusDevice::CanBusError>();
    qRegisterMetaType<QCanBusDevice::CanBusDeviceState>();
    // Lets QCanBus find the plug-in in the build's own directory. If it is not there, the check
    // below ends the run here and prints the plug-ins that were found, instead of each test
    // failing on a null device.
    QCoreApplication::addLibraryPath(QStringLiteral(SERVERSIDE_PLUGIN_PATH));
    QVERIFY2(QCanBus::instance()->plugins().contains(Plugin),
             qPrintable(QCanBus::instance()->plugins().join(QLatin1Char(' '))));
}

void tst_testcan::init()
{
    // That test needs a port where nobody listens. Both pointers then stay null, which the resets
    // in cleanup() accept.
    if (QByteArray(QTest::currentTestFunction()) == "connectionRefused")
        return;
    m_sim = std::make_unique<ModuleSim>();
    QVERIFY(m_sim->start());
    m_device = std::make_unique<SimListener>(Plugin);
    QVERIFY(m_device->device() != nullptr);
    QVERIFY(m_device->connectDevice());
    // connectDevice() returns while the connection is still being made. Without this wait a test's
    // first write could be refused, or a batch could go out before the hub has a client to send it
    // to.
    QVERIFY(m_sim->waitForConnection(1));
}

void tst_testcan::cleanup()
{
    // The device goes first, so that it closes its connection while the hub is still there to see
    // it.
    m_device.reset();
    m_sim.reset();
}

void tst_testcan::connectionStates()
{
    // A second device, to see the states from the start.
    std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(Plugin, QStringLiteral("can0")));
    QVERIFY(device);
    // The spies must exist before connectDevice(), because the change to ConnectingState happens
    // inside that call.
    QSignalSpy states(device.get(), &QCanBusDevice::stateChanged);
    QSignalSpy errors(device.get(), &QCanBusDevice::errorOccurred);
    QCOMPARE(device->state(), QCanBusDevice::UnconnectedState);
    QVERIFY(device->connectDevice());
    QCOMPARE(device->state(), QCanBusDevice::ConnectingState);
    // A device that is still connecting refuses the frame by its return value alone; the empty
    // error spy at the end covers this write too.
    QVERIFY(!device->writeFrame(frame(0, "00 01")));
    QTRY_COMPARE(device->state(), QCanBusDevice::ConnectedState);
    // Two, because the device from init() stays connected throughout; after the disconnect the
    // count falls back to 1.
    QVERIFY(m_sim->waitForConnection(2));

    device->disconnectDevice();
    QTRY_COMPARE(device->state(), QCanBusDevice::UnconnectedState);
    QTRY_COMPARE(m_sim->connections(), 1);
    QCOMPARE(states.size(), 4); // connecting, connected, closing, unconnected
    QCOMPARE(states.at(1).at(0).value<QCanBusDevice::CanBusDeviceState>(), QCanBusDevice::ConnectedState);
    QCOMPARE(errors.size(), 0);
}

void tst_testcan::connectionRefused()
{
    // No simulator runs in this test.
    std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(Plugin, QStringLiteral("can0")));
    QVERIFY(device);
    QSignalSpy errors(device.get(), &QCanBusDevice::errorOccurred);
    // True only means that the attempt has begun. The refusal arrives later through the event
    // loop, as one ConnectionError that must have been emitted by the time the state is back to
    // unconnected.
    QVERIFY(device->connectDevice());
    QTRY_COMPARE(device->state(), QCanBusDevice::UnconnectedState);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(device->error(), QCanBusDevice::ConnectionError);
    QVERIFY(!device->errorString().isEmpty());
}

void tst_testcan::writeFrames_data()
{
    QTest::addColumn<QCanBusFrame>("frame");
    QTest::addColumn<bool>("written");

    // Just two bytes long, so that only the flexible format can be the cause of the refusal and
    // not the length.
    QCanBusFrame flexible = frame(1, "00 01");
    flexible.setFlexibleDataRateFormat(true);
    QCanBusFrame remote(6, QByteArray());
    remote.setFrameType(QCanBusFrame::RemoteRequestFrame);
    QCanBusFrame invalid = frame(1, "00 01");
    invalid.setFrameType(QCanBusFrame::InvalidFrame);

    QTest::newRow("command") << frame(1, "20 0a | 01 00") << true;
    QTest::newRow("8 bytes") << frame(5, "46 0b | 3f 80 00 00 00 00") << true;
    QTest::newRow("no data") << frame(255, "") << true;
    QTest::newRow("remote request") << remote << true;
    // One byte more than the row "8 bytes": 46 0b and six bytes of data make 8, a seventh makes 9,
    // which is past the limit of a classic CAN frame.
    QTest::newRow("9 bytes") << frame(5, "46 0b | 3f 80 00 00 00 00 00") << false;
    QTest::newRow("flexible data rate") << flexible << false;
    QTest::newRow("invalid") << invalid << false;
}

void tst_testcan::writeFrames()
{
    QFETCH(QCanBusFrame, frame);
    QFETCH(bool, written);

    QSignalSpy errors(m_device->device(), &QCanBusDevice::errorOccurred);
    QCOMPARE(m_device->write(frame), written);
    // A frame that was written ends the wait as soon as it arrives, so a long limit costs nothing.
    // For a refused frame the whole time passes to show that nothing comes, so it is kept short.
    QCOMPARE(m_sim->waitForFrames(1, written ? 1000 : 30), written);
    if (written)
        QCOMPARE(texts({m_sim->received().first().frame}), texts({frame}));
    QCOMPARE(errors.size(), 0);
}

// The first bytes 2e, 2a and 4a are the messages 46, 42 and 74, which are ReTAB, TOff and RSample.
// batches() must read {3}; three separate deliveries would give {1, 1, 1} with the same frames.
void tst_testcan::batchOfThree()
{
    // The case Qt's virtual plug-in cannot make: a failure message in the middle of one batch.
    const QList<QCanBusFrame> frames = {frame(1, "2e 01"), frame(1, "2a 02"), frame(4, "4a | 00 00 07")};
    m_sim->batch(frames);
    QVERIFY(m_device->waitForFrames(3, 2000));
    QCOMPARE(m_device->batches(), QList<int>{3});
    QCOMPARE(texts(m_device->frames()), texts(frames));
}

void tst_testcan::repliesTwiceInOneBatch()
{
    // Only this module doubles its replies. The ping to 3 comes back as two frames in one batch,
    // the ping to 2 as a single frame, hence {2, 1}.
    m_sim->switchModule(0, 1).replyTwice(true);
    QVERIFY(m_device->write(frame(3, "00 05")));
    QVERIFY(m_device->write(frame(2, "00 06")));
    QVERIFY(m_device->waitForFrames(3, 2000));
    QCOMPARE(m_device->batches(), QList<int>({2, 1}));
    QCOMPARE(texts(m_device->frames()),
             texts({frame(3, "0f 05"), frame(3, "0f 05"), frame(2, "0f 06")}));
}

void tst_testcan::deviceError()
{
    QSignalSpy errors(m_device->device(), &QCanBusDevice::errorOccurred);
    // The colon, percent sign, semicolon and line break must come through the line to the plug-in
    // unchanged.
    const QString text = QStringLiteral("Bus off: 100% gone;\nfor good");
    m_sim->deviceError(text, QCanBusDevice::ReadError);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<QCanBusDevice::CanBusError>(), QCanBusDevice::ReadError);
    QCOMPARE(m_device->device()->error(), QCanBusDevice::ReadError);
    QCOMPARE(m_device->device()->errorString(), text);
    // A reported error does not end the connection, so the same device can be used for the second
    // half.
    QCOMPARE(m_device->device()->state(), QCanBusDevice::ConnectedState);

    // This error is armed for a command instead of being sent at once; the ping written next sets
    // it off.
    m_sim->deviceError(QStringLiteral("late"), QCanBusDevice::WriteError, SimWhen::command(1, 0, 0, 0));
    QVERIFY(m_device->write(frame(0, "00 07")));
    QTRY_COMPARE(errors.size(), 2);
    QCOMPARE(m_device->device()->errorString(), QStringLiteral("late"));
    QCOMPARE(m_device->device()->error(), QCanBusDevice::WriteError);
}

void tst_testcan::otherFrameTypes_data()
{
    QTest::addColumn<QCanBusFrame>("frame");

    QCanBusFrame error(QCanBusFrame::ErrorFrame);
    // Two flags at once, to see that the combination arrives and not just one of them.
    error.setError(QCanBusFrame::TransmissionTimeoutError | QCanBusFrame::BusOffError);
    QCanBusFrame remote(4, QByteArray());
    remote.setFrameType(QCanBusFrame::RemoteRequestFrame);
    QCanBusFrame invalid = frame(1, "2a 02");
    invalid.setFrameType(QCanBusFrame::InvalidFrame);
    QCanBusFrame unknown = frame(1, "2a 02");
    unknown.setFrameType(QCanBusFrame::UnknownFrame);

    QTest::newRow("error frame") << error;
    QTest::newRow("remote request") << remote;
    QTest::newRow("invalid frame") << invalid;
    QTest::newRow("frame of no known type") << unknown;
}

void tst_testcan::otherFrameTypes()
{
    QFETCH(QCanBusFrame, frame);

    m_sim->inject(frame);
    QVERIFY(m_device->waitForFrames(1, 2000));
    const QCanBusFrame heard = m_device->frames().first();
    QCOMPARE(heard.frameType(), frame.frameType());
    QCOMPARE(heard.frameId(), frame.frameId());
    // For rows other than the error frame both sides are NoError, since error() only reports flags
    // on an error frame.
    QCOMPARE(heard.error(), frame.error());
    QCOMPARE(Bytes::show(heard.payload()), Bytes::show(frame.payload()));
}

void tst_testcan::virtualCanBeside()
{
    // Both kinds of device on one hub: each gets what it can take.
    SimListener virtualCan;
    QVERIFY(virtualCan.connectDevice());
    QVERIFY(m_sim->waitForConnection(2));

    QCanBusFrame error(QCanBusFrame::ErrorFrame);
    error.setError(QCanBusFrame::BusError);
    m_sim->batch({frame(1, "2e 01"), frame(1, "2a 02")});
    m_sim->inject(error);
    m_sim->deviceError(QStringLiteral("gone"));
    QVERIFY(m_device->write(frame(2, "32 03")));

    QVERIFY(m_device->waitForFrames(4, 2000));
    QVERIFY(virtualCan.waitForFrames(4, 2000));
    // The batch of two, the error frame and the reply to the device's own command make {2, 1, 1}.
    QCOMPARE(m_device->batches(), QList<int>({2, 1, 1}));
    QCOMPARE(m_device->frames().at(2).frameType(), QCanBusFrame::ErrorFrame);
    // The virtual device also gets four frames, but different ones: the batch one by one, then the
    // command the other device wrote (32 03) and its reply (3d 03). The error frame and the device
    // error do not reach it.
    QCOMPARE(texts(virtualCan.frames()),
             texts({frame(1, "2e 01"), frame(1, "2a 02"), frame(2, "32 03"), frame(2, "3d 03")}));
    QCOMPARE(virtualCan.device()->error(), QCanBusDevice::NoError);
}

// The sockets and the QTRY_ waits need an event loop but no windows, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(tst_testcan)
#include "tst_testcan.moc"
