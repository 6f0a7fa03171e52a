// Failure messages of the main unit's transmitter and supply manager: which frames count and the texts they give.

#include "Bytes.h"

#include "hardware/Crash.h"
#include "hardware/Hardware.h"
#include "hardware/NoteBook.h"
#include "hardware/ShortCircuit.h"
#include "qm/Translate.h"

#include <QtTest>

// Hands single CAN frames to Crash::crash and checks its return value and the text that
// lastError() then gives. The data functions list the frames: failures() expects true and a
// three-line text, noFailure() expects false and no text. The text also depends on three
// process-wide settings, the note in NoteBook, the flag in ShortCircuit and the language in
// Translate, so tests set what they need before the call and cleanup() puts all three back. Two
// further tests call crash() repeatedly on one object, to show when the text changes and when it
// stays.
class CrashTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void startsWithoutError();
    void failures_data();
    void failures();
    void noFailure_data();
    void noFailure();
    void noFailureKeepsTheLastError();
    void noteIsReadWhenTheFailureComes();
    void textIsTranslatedWhenTheFailureComes();
};

// Qt Test runs this after each data row as well as after each plain test. Without the clearing,
// the note "second" left by noteIsReadWhenTheFailureComes() would end the text in the next test,
// which expects nothing after the last line break.
void CrashTest::cleanup()
{
    NoteBook::instance()->clear();
    ShortCircuit::instance()->setShortCircuit(true);
    Translate::translate(0);
}

void CrashTest::startsWithoutError()
{
    QVERIFY(Crash().lastError().isEmpty());
}

void CrashTest::failures_data()
{
    QTest::addColumn<quint32>("frameId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("shortCircuit");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("text");

    const QString note = QStringLiteral("A = 3, B = 4");
    // Takes its arguments in the order of the columns. The note is a parameter because the last
    // row passes a null string instead of the common note.
    auto row = [](const char* name, quint32 frameId, const char* payload, bool shortCircuit, const QString& note,
                  const char* text) {
        QTest::newRow(name) << frameId << Bytes::hex(payload) << shortCircuit << note << QString::fromLatin1(text);
    };

    // Byte 0x2a is 42, TOff, and the next byte is the reason, here 0. Expected are the user text,
    // the condition that matched and the note, on a line each.
    row("TOff high temperature", 1, "2a 00", false, note,
        "Transmitter detected high temperature\nCrash::crash, Hardware::Transmitter::Fail::HighTemperature == reason\n"
        "A = 3, B = 4");
    row("TOff long pulse", 1, "2a 01", false, note,
        "Transmitter detected long pulse\nCrash::crash, Hardware::Transmitter::Fail::LongPulse == reason\n"
        "A = 3, B = 4");
    row("TOff short circuit at the test pulses' voltage", 1, "2a 02", true, note,
        "Transmitter detected short circuit\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\n"
        "A = 3, B = 4");
    // Same frame as in the row before: with the flag off, reason 2 reads as too much power, while
    // the second line stays the same.
    row("TOff short circuit at another voltage", 1, "2a 02", false, note,
        "Too high output power\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\nA = 3, B = 4");
    row("TOff discharger failure", 1, "2a 03", false, note,
        "Transmitter detected discharger failure\n"
        "Crash::crash, Hardware::Transmitter::Fail::DischargerFailure == reason\nA = 3, B = 4");
    // Reasons 0 to 3 are known, so 7 ends in the general text, which spells out the raw values in
    // hex.
    row("TOff unknown reason", 1, "2a 07", false, note,
        "Unknown error\nCrash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, reason == 0x07\nA = 3, B = 4");
    // The reason must print as an unsigned byte, 0xff, and not as a sign-extended -1.
    row("TOff reason 0xff", 1, "2a ff", true, note,
        "Unknown error\nCrash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, reason == 0xff\nA = 3, B = 4");
    // There is no second byte to read. The frame still counts as a failure, and the payload size
    // takes the reason's place in the text.
    row("TOff without reason", 1, "2a", false, note,
        "Unknown error\nCrash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, payloadSize == 1\nA = 3, B = 4");
    row("TOff with more bytes after the reason", 1, "2a 01 ff ff", false, note,
        "Transmitter detected long pulse\nCrash::crash, Hardware::Transmitter::Fail::LongPulse == reason\n"
        "A = 3, B = 4");
    row("SMOff voltage", 0, "1c 00", false, note,
        "Supply manager detected invalid external supply voltage\n"
        "Crash::crash, Hardware::SupplyManager::Fail::Voltage == reason\nA = 3, B = 4");
    row("SMOff current", 0, "1c 01", true, note,
        "Supply manager detected high output current\nCrash::crash, Hardware::SupplyManager::Fail::Current == reason\n"
        "A = 3, B = 4");
    // Reason 2 is a short circuit when the transmitter sends it but unknown from the supply
    // manager: the sender decides which list of reasons applies.
    row("SMOff unknown reason", 0, "1c 02", false, note,
        "Unknown error\nCrash::crash, hardwareIdentifier == 0x00, messageCode == 0x1c, reason == 0x02\nA = 3, B = 4");
    row("SMOff without reason", 0, "1c", false, note,
        "Unknown error\nCrash::crash, hardwareIdentifier == 0x00, messageCode == 0x1c, payloadSize == 1\nA = 3, B = 4");
    row("empty note still ends its line", 1, "2a 00", false, QString(),
        "Transmitter detected high temperature\n"
        "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason\n");
}

void CrashTest::failures()
{
    QFETCH(quint32, frameId);
    QFETCH(QByteArray, payload);
    QFETCH(bool, shortCircuit);
    QFETCH(QString, note);
    QFETCH(QString, text);
    // Both settings must be in place before crash(), which builds the text at once.
    ShortCircuit::instance()->setShortCircuit(shortCircuit);
    NoteBook::instance()->setNote(note);
    Crash crash;
    QVERIFY(crash.crash(QCanBusFrame(frameId, payload)));
    QCOMPARE(crash.lastError(), text);
}

void CrashTest::noFailure_data()
{
    QTest::addColumn<quint32>("frameId");
    QTest::addColumn<QByteArray>("payload");
    // A frame identifier is the hub times 100 plus the module, so 100 is module 0 on hub 1. The u
    // suffix gives the value the type of the quint32 column.
    QTest::newRow("SMOff of hub 1") << 100u << Bytes::hex("1c 00");
    QTest::newRow("TOff from hub 1") << 101u << Bytes::hex("2a 00");
    QTest::newRow("reply of the transmitter") << 1u << Bytes::hex("2f 05 00");
    QTest::newRow("transmitter without payload") << 1u << QByteArray();
    QTest::newRow("supply manager without payload") << 0u << QByteArray();
    // The code alone is not enough: 0x2a counts from module 1 and 0x1c from module 0, not the
    // other way round.
    QTest::newRow("TOff code from the supply manager") << 0u << Bytes::hex("2a 00");
    QTest::newRow("SMOff code from the transmitter") << 1u << Bytes::hex("1c 00");
    QTest::newRow("TOff code from a receiver") << 4u << Bytes::hex("2a 00");
    QTest::newRow("TCOff of the transmitter controller") << 239u << Bytes::hex("5b 00");
}

void CrashTest::noFailure()
{
    QFETCH(quint32, frameId);
    QFETCH(QByteArray, payload);
    Crash crash;
    QVERIFY(!crash.crash(QCanBusFrame(frameId, payload)));
    // The object is new for each row, so an empty text shows that the refused frame wrote nothing.
    QVERIFY(crash.lastError().isEmpty());
}

void CrashTest::noFailureKeepsTheLastError()
{
    Crash crash;
    QVERIFY(crash.crash(QCanBusFrame(0, Bytes::hex("1c 01"))));
    const QString text = crash.lastError();
    QVERIFY(!crash.crash(QCanBusFrame(1, Bytes::hex("2f 05 00"))));
    QVERIFY(!crash.crash(QCanBusFrame(100, Bytes::hex("1c 00"))));
    QCOMPARE(crash.lastError(), text);

    // A later failure replaces it whole.
    QVERIFY(crash.crash(QCanBusFrame(1, Bytes::hex("2a 03"))));
    QCOMPARE(crash.lastError(),
             QStringLiteral("Transmitter detected discharger failure\n"
                            "Crash::crash, Hardware::Transmitter::Fail::DischargerFailure == reason\n"));
}

void CrashTest::noteIsReadWhenTheFailureComes()
{
    Crash crash;
    NoteBook::instance()->setNote(QStringLiteral("first"));
    QVERIFY(crash.crash(QCanBusFrame(1, Bytes::hex("2a 00"))));
    QVERIFY(crash.lastError().endsWith(QStringLiteral("\nfirst")));
    NoteBook::instance()->setNote(QStringLiteral("second"));
    // The text was stored with the note of that moment, so a later note does not reach it.
    QVERIFY(crash.lastError().endsWith(QStringLiteral("\nfirst")));
    QVERIFY(crash.crash(QCanBusFrame(1, Bytes::hex("2a 00"))));
    QVERIFY(crash.lastError().endsWith(QStringLiteral("\nsecond")));
}

void CrashTest::textIsTranslatedWhenTheFailureComes()
{
    Crash crash;
    // Switched after the object is built, so the language at construction plays no part.
    Translate::translate(1);
    const QString translated = Hardware::ServerSide::Error::TransmitterDetectedLongPulse();
    // Without this check the test would also pass if the translation had not taken effect.
    QVERIFY(translated != QStringLiteral("Transmitter detected long pulse"));
    QVERIFY(crash.crash(QCanBusFrame(1, Bytes::hex("2a 01"))));
    QCOMPARE(crash.lastError(),
             translated + QStringLiteral("\nCrash::crash, Hardware::Transmitter::Fail::LongPulse == reason\n"));
}

QTEST_GUILESS_MAIN(CrashTest)
#include "CrashTest.moc"
