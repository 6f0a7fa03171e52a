// The command/reply link of a thread against a stand-in for the main thread's bus: frame layout, write
// results, reply matching, the time-out rule and the error texts.

#include "hardware/Thread.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace {

// Runs one step on its own thread, like a worker does.
class StepThread : public Thread
{
public:
    using Step = std::function<bool(StepThread&)>;

    explicit StepThread(Step step)
        : m_step(std::move(step))
    {
    }

    using Thread::sendCommand;
    using Thread::waitMessage;

    // Written by the worker thread and read by the test only after the thread has finished, so
    // these fields need no lock.
    bool m_result = false;
    qint64 m_elapsed = 0;
    QByteArray m_payload;

protected:
    // The clock covers the step alone. Time spent starting the thread stays out of m_elapsed,
    // which timeOutGrowsPerHub() holds against narrow bounds.
    void run() override
    {
        QElapsedTimer clock;
        clock.start();
        m_result = m_step(*this);
        m_elapsed = clock.elapsed();
    }

private:
    Step m_step;
};

// Plays the main thread: takes each frame, stores the chosen write result and hands the thread the
// frames a test scripted as the answer.
class Bus : public QObject
{
public:
    QList<QCanBusFrame> m_written;
    // Choose this and m_answer before the thread starts; the handler in attach() reads both for
    // every frame written.
    bool m_writeResult = true;
    QList<QCanBusFrame> m_answer;

    void attach(StepThread& thread)
    {
        // The blocking connection makes the sending thread wait until the handler has returned, so
        // the write result and the answer are in place before sendCommand() goes on. The handler
        // runs on the thread that owns the bus, whose event loop must be turning; a signal emitted
        // from that same thread would deadlock.
        connect(
            &thread, &Thread::s_writeCanBusFrame, this,
            [this, &thread](const QCanBusFrame& frame) {
                m_written.append(frame);
                thread.updateWriteCanBusFrameState(m_writeResult);
                if (!m_answer.isEmpty())
                    thread.updateCanBusFrameBuffer(m_answer);
            },
            Qt::BlockingQueuedConnection);
    }
};

QCanBusFrame frame(quint32 identifier, const QByteArray& data)
{
    return QCanBusFrame(identifier, data);
}

bool runThread(StepThread& thread)
{
    // Waits in qWaitFor() because it processes events, which is what lets the bus handle a frame.
    // A plain QThread::wait() would block the main thread while the worker waits for it in turn.
    thread.start();
    return QTest::qWaitFor([&] { return thread.isFinished(); }, 5000);
}

} // namespace

// Qt makes a QList usable as a test data column once its element type is declared as a metatype;
// replyMatching_data() needs that for its answers.
Q_DECLARE_METATYPE(QCanBusFrame)

class ThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void commandFrames_data();
    void commandFrames();
    void failedSends_data();
    void failedSends();
    void replyMatching_data();
    void replyMatching();
    void timeOutGrowsPerHub_data();
    void timeOutGrowsPerHub();
    void bufferIsTakenWhole();
};

void ThreadTest::commandFrames_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("commandIdentifier"); // -1: the form without one
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("frameId");
    QTest::addColumn<QByteArray>("payload");

    // The payload is the command, the command identifier and then the data: 32 is 0x20 and 10 is
    // 0x0a. The explicit length is needed because a QByteArray built from a bare literal ends at
    // the first zero byte.
    QTest::newRow("TSet") << 0 << 1 << 32 << 10 << QByteArray("\x01\x00", 2) << 1u << QByteArray("\x20\x0a\x01\x00", 4);
    // The frame identifier is 100 times the hub plus the module: 1 * 100 + 3 = 103.
    QTest::newRow("SCfg on hub 1") << 1 << 3 << 48 << 9 << QByteArray("\x01\x1e") << 103u << QByteArray("\x30\x09\x01\x1e");
    // The form without a command identifier puts the data straight after the command byte, 67
    // being 0x43.
    QTest::newRow("RStart broadcast") << 0 << 255 << 67 << -1 << QByteArray("\x00\x0a", 2) << 255u << QByteArray("\x43\x00\x0a", 3);
    QTest::newRow("RStop broadcast") << 0 << 255 << 68 << -1 << QByteArray() << 255u << QByteArray("\x44");
}

void ThreadTest::commandFrames()
{
    QFETCH(int, hub);
    QFETCH(int, module);
    QFETCH(int, command);
    QFETCH(int, commandIdentifier);
    QFETCH(QByteArray, data);
    QFETCH(quint32, frameId);
    QFETCH(QByteArray, payload);

    StepThread thread([&](StepThread& self) {
        // The two forms differ only by the additional quint8 before the data, so the casts also
        // select the overload.
        return commandIdentifier < 0
                   ? self.sendCommand(quint8(hub), quint8(module), quint8(command), data)
                   : self.sendCommand(quint8(hub), quint8(module), quint8(command), quint8(commandIdentifier), data);
    });
    Bus bus;
    bus.attach(thread);
    QVERIFY(runThread(thread));
    QVERIFY(thread.m_result);
    QVERIFY(thread.error().isEmpty());
    // Exactly one frame: a successful command is written once and not repeated.
    QCOMPARE(bus.m_written.size(), 1);
    QCOMPARE(bus.m_written[0].frameId(), frameId);
    QCOMPARE(bus.m_written[0].frameType(), QCanBusFrame::DataFrame);
    QVERIFY(!bus.m_written[0].hasExtendedFrameFormat());
    QCOMPARE(bus.m_written[0].payload().toHex(), payload.toHex());
}

void ThreadTest::failedSends_data()
{
    QTest::addColumn<int>("commandIdentifier");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");

    // The text shows the frame identifier with eight hex digits, then the payload bytes joined by
    // dots, in the order in which they would have gone out.
    QTest::newRow("with identifier") << 10 << QByteArray("\x01\x00", 2)
                                     << QStringLiteral("Can not send frame\nThread::sendCommand, !writeCanBusFrameState()\n"
                                                       "[0x00000001|0x20.0x0a.0x01.0x00]");
    QTest::newRow("without identifier, no data") << -1 << QByteArray()
                                                 << QStringLiteral("Can not send frame\nThread::sendCommand, "
                                                                   "!writeCanBusFrameState()\n[0x00000001|0x20]");
}

void ThreadTest::failedSends()
{
    QFETCH(int, commandIdentifier);
    QFETCH(QByteArray, data);
    QFETCH(QString, error);

    StepThread thread([&](StepThread& self) {
        return commandIdentifier < 0 ? self.sendCommand(0, 1, 32, data)
                                     : self.sendCommand(0, 1, 32, quint8(commandIdentifier), data);
    });
    Bus bus;
    // The bus still takes the frame but reports the write as failed, which must make sendCommand()
    // return false and fill the error text.
    bus.m_writeResult = false;
    bus.attach(thread);
    QVERIFY(runThread(thread));
    QVERIFY(!thread.m_result);
    QCOMPARE(thread.error(), error);
}

void ThreadTest::replyMatching_data()
{
    QTest::addColumn<QList<QCanBusFrame>>("answer");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QByteArray>("payload");

    // Answers command 32 with message 47, which is 0x2f. Only the bytes after the message and the
    // command identifier are handed back as payload, here 0x01.
    const QByteArray reply("\x2f\x0a\x01", 3); // ReTSet to identifier 10 with one byte
    QTest::newRow("exact") << QList<QCanBusFrame>{frame(1, reply)} << true << QByteArray("\x01");
    // The length is part of the match: two leading bytes and one data byte are wanted, so four
    // bytes fail just as two do.
    QTest::newRow("one byte too many") << QList<QCanBusFrame>{frame(1, reply + '\x00')} << false << QByteArray("?");
    QTest::newRow("one byte too few") << QList<QCanBusFrame>{frame(1, reply.left(2))} << false << QByteArray("?");
    QTest::newRow("older command") << QList<QCanBusFrame>{frame(1, QByteArray("\x2f\x09\x01", 3))} << false
                                   << QByteArray("?");
    // Identifier 101 is the same module number on hub 1.
    QTest::newRow("other module") << QList<QCanBusFrame>{frame(101, reply)} << false << QByteArray("?");
    QTest::newRow("other message") << QList<QCanBusFrame>{frame(1, QByteArray("\x2e\x0a\x01", 3))} << false
                                   << QByteArray("?");
    // An older reply at the front is passed over and does not end the wait, so the right one
    // behind it in the same batch is still found.
    QTest::newRow("after an older reply") << QList<QCanBusFrame>{frame(1, QByteArray("\x2f\x09\x05", 3)), frame(1, reply)}
                                          << true << QByteArray("\x01");
}

void ThreadTest::replyMatching()
{
    QFETCH(QList<QCanBusFrame>, answer);
    QFETCH(bool, matched);
    QFETCH(QByteArray, payload);

    StepThread thread([](StepThread& self) {
        // The size of this buffer tells waitMessage() how many data bytes to expect, one here. Its
        // content shows afterwards that a wait without a match left it alone.
        self.m_payload = QByteArray("?");
        return self.sendCommand(0, 1, 32, 10, QByteArray("\x00\x33", 2))
               && self.waitMessage(0, 1, 47, 10, 15, self.m_payload);
    });
    Bus bus;
    bus.m_answer = answer;
    bus.attach(thread);
    QVERIFY(runThread(thread));
    QCOMPARE(thread.m_result, matched);
    QCOMPARE(thread.m_payload.toHex(), payload.toHex());
    if (!matched) {
        // The first number in brackets is the hub counted from 1, and each expected data byte
        // appears as 0xXX because its value is unknown.
        QCOMPARE(thread.error(), QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, "
                                                "time.elapsed() >= timeOut\n[1] Transmitter [0x00000001|0x2f.0x0a.0xXX]"));
    }
}

void ThreadTest::timeOutGrowsPerHub_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("expectedBytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("hub 0") << 0 << 4 << 4
                           << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= "
                                             "timeOut\n[1] Output current receiver [0x00000004|0x4c.0x07.0xXX.0xXX.0xXX.0xXX]");
    // Hub 1 adds 20 ms to the 15 ms asked for. Its module 0 has the identifier 100, written as
    // 0x64, and with no data expected the text has no 0xXX.
    QTest::newRow("hub 1") << 1 << 0 << 0
                           << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 35, time.elapsed() >= "
                                             "timeOut\n[2] Supply manager [0x00000064|0x4c.0x07]");
}

void ThreadTest::timeOutGrowsPerHub()
{
    QFETCH(int, hub);
    QFETCH(int, module);
    QFETCH(int, expectedBytes);
    QFETCH(QString, error);

    StepThread thread([&](StepThread& self) {
        // Only the size matters here: four bytes produce the four 0xXX of the hub 0 row.
        QByteArray payload(expectedBytes, '\0');
        return self.waitMessage(quint8(hub), quint8(module), 76, 7, 15, payload);
    });
    // No bus is attached and nothing is sent, so no frame can arrive and the wait runs to its
    // limit.
    QVERIFY(runThread(thread));
    QVERIFY(!thread.m_result);
    QCOMPARE(thread.error(), error);
    const int expected = 15 + 20 * hub;
    // The lower bound shows that the wait does not give up early; the 30 ms above it leave room
    // for the scheduler.
    QVERIFY2(thread.m_elapsed >= expected && thread.m_elapsed < expected + 30, qPrintable(QString::number(thread.m_elapsed)));
}

void ThreadTest::bufferIsTakenWhole()
{
    // Two replies in one batch: the first is taken, the second is lost with the rest of the batch.
    StepThread thread([](StepThread& self) {
        // This form of waitMessage() takes no payload buffer and matches a reply of just two
        // bytes: 15, which is 0x0f, and the identifier.
        const bool first = self.sendCommand(0, 0, 0, 1, QByteArray()) && self.waitMessage(0, 0, 15, 1, 15);
        // Sends nothing, so the bus delivers no second batch. The reply to identifier 2 was in the
        // first one, and this wait has to time out.
        const bool second = self.waitMessage(0, 0, 15, 2, 15);
        return first && !second;
    });
    Bus bus;
    bus.m_answer = {frame(0, QByteArray("\x0f\x01", 2)), frame(0, QByteArray("\x0f\x02", 2))};
    bus.attach(thread);
    QVERIFY(runThread(thread));
    QVERIFY(thread.m_result);
    QVERIFY(thread.canBusFrameBuffer().isEmpty());
}

QTEST_GUILESS_MAIN(ThreadTest)
#include "ThreadTest.moc"
