// The marker file of the laboratory tool board: looked up once per process, the same answer for every thread.

#include "hardware/ToolBoard.h"

#include <QtTest>

#include <array>
#include <memory>

class ToolBoardTest : public QObject
{
    Q_OBJECT

private slots:
    void lookedUpOnce();

private:
    QTemporaryDir m_directory;
};

void ToolBoardTest::lookedUpOnce()
{
    // Any kind of entry counts; a folder shows that it is not read. Nothing in this process has asked yet.
    QVERIFY(m_directory.isValid());
    QVERIFY(QDir::setCurrent(m_directory.path()));
    QVERIFY(QDir().mkdir(QStringLiteral("toolboard")));

    constexpr int Threads = 8;
    QAtomicInt go;
    std::array<bool, Threads> answers{};
    std::array<std::unique_ptr<QThread>, Threads> threads;
    for (int index = 0; index < Threads; ++index) {
        threads[index].reset(QThread::create([&go, &answers, index] {
            while (go.loadAcquire() == 0)
                QThread::yieldCurrentThread();
            answers[index] = ToolBoard::on();
        }));
        threads[index]->start();
    }
    go.storeRelease(1);
    for (auto& thread : threads)
        QVERIFY(thread->wait(10000));
    for (bool answer : answers)
        QVERIFY(answer);

    QVERIFY(QDir().rmdir(QStringLiteral("toolboard")));
    QVERIFY(ToolBoard::on());
}

QTEST_GUILESS_MAIN(ToolBoardTest)
#include "ToolBoardTest.moc"
