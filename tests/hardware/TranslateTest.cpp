// The Russian translation: its compiled messages, the telling translations, switching back to English, and
// calls from worker threads.

#include "hardware/Hardware.h"
#include "qm/Translate.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

// One record of the compiled file. A field that the record lacks stays empty, which
// compiledMessages() can then detect for the translation.
struct Message
{
    QString context;
    QString sourceText;
    QString translation;
};

// Every message the translation must hold, by context.
const std::vector<std::pair<const char*, std::vector<const char*>>> Expected = {
    {"QObject",
     {"Can not access data bus", "Can not receive frame", "Can not send frame", "Circuit breaker tripped",
      "Data bus error", "Device does not respond", "HL transceiver", "Initialization error", "Input voltage receiver",
      "Invalid task", "LH transceiver", "Low external supply voltage", "Low internal supply voltage", "Open circuit",
      "Output current receiver", "Output voltage receiver", "Running another task", "Running system recovery",
      "Supply manager", "Supply manager detected high output current",
      "Supply manager detected invalid external supply voltage", "Switch", "Too high output power", "Transmitter",
      "Transmitter controller", "Transmitter controller detected long pulse",
      "Transmitter detected discharger failure", "Transmitter detected high temperature",
      "Transmitter detected long pulse", "Transmitter detected short circuit", "Transmitter does not work",
      "Unknown", "Unknown error", "Wrong transmitter connection"}},
    {"CrashThread",
     {"Mining bitcoin...", "Trying to switch off the receivers...", "Trying to switch off the supply...",
      "Trying to switch off the switches...", "Trying to switch off the transmitter controller...",
      "Trying to switch off the transmitter..."}},
    {"CommandThread", {"External", "Internal"}},
    {"LabThread",
     {"Channel", "Cycle", "Deviation", "Direction", "FAIL", "Input voltage", "Ohm", "Output current", "Output power",
      "Output voltage", "Relays", "Resistance", "Row", "Step", "W", "backward", "forward", "kOhm", "mA", "mV",
      "negative", "positive"}},
    {"StandThread",
     {"Direction", "FAIL", "Input voltage", "MOhm", "Relays", "Row", "Step", "backward", "forward", "mV"}},
};

// Qt returns the source text itself when no installed translator knows the message, so English
// needs no translation file.
QString lookUp(const char* context, const char* sourceText)
{
    return QCoreApplication::translate(context, sourceText);
}

// Probes two contexts, so a translator that is still installed shows up in either of them.
bool english()
{
    return lookUp("QObject", "Transmitter") == QLatin1String("Transmitter")
           && lookUp("LabThread", "FAIL") == QLatin1String("FAIL");
}

// The counterpart of english() with the same two messages; the tests use the pair to see which
// language is in force.
bool russian()
{
    return lookUp("QObject", "Transmitter") == QStringLiteral("Источник")
           && lookUp("LabThread", "FAIL") == QStringLiteral("ОТКАЗ");
}

// The message records of a compiled translation file, read in Qt's .qm layout: a magic number, then blocks of a
// one-byte tag and a 32-bit length; the messages block holds tagged fields, each record closed by an end tag.
bool readCompiled(const QByteArray& file, QString& language, QList<Message>& messages)
{
    static const QByteArray Magic = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    // Blocks with other tags are read and passed over, so they may stand anywhere in the file.
    enum Block : quint8 { Messages = 0x69, Language = 0xa7 };
    enum Field : quint8 { End = 1, Translation = 3, Obsolete1 = 5, SourceText = 6, Context = 7, Comment = 8 };
    if (!file.startsWith(Magic))
        return false;
    // QDataStream reads big-endian by default, which is the byte order of the .qm format, so the
    // lengths need no conversion.
    QDataStream stream(file);
    stream.skipRawData(Magic.size());
    while (!stream.atEnd()) {
        quint8 tag = 0;
        quint32 length = 0;
        stream >> tag >> length;
        QByteArray block(int(length), Qt::Uninitialized);
        // Fewer bytes than the stated length mean a file that was cut off.
        if (stream.readRawData(block.data(), block.size()) != block.size())
            return false;
        if (tag == Language)
            language = QString::fromLatin1(block);
        if (tag != Messages)
            continue;
        // A second stream over the block alone keeps the field loop from running on into the next
        // block.
        QDataStream fields(block);
        // Declared outside the loop because the fields of one record arrive in separate passes.
        Message message;
        while (!fields.atEnd()) {
            quint8 field = 0;
            fields >> field;
            QByteArray bytes;
            switch (field) {
            case End:
                messages << message;
                // Starts the next record empty; otherwise a missing field would silently keep the
                // value of the record before.
                message = Message();
                break;
            case Translation:
                // The translation is stored as Qt writes a QString, a byte length and UTF-16 text,
                // so the stream operator reads it directly. The source text and the context are
                // length-prefixed 8-bit strings and need the detour over bytes.
                fields >> message.translation;
                break;
            case Obsolete1:
                // This field has a fixed size of four bytes and no length in front.
                fields.skipRawData(4);
                break;
            case SourceText:
                fields >> bytes;
                message.sourceText = QString::fromUtf8(bytes);
                break;
            case Context:
                fields >> bytes;
                message.context = QString::fromUtf8(bytes);
                break;
            case Comment:
                fields >> bytes;
                // Message has no place for a comment, and lookUp() passes none, so a record that
                // carries one is refused rather than listed without it.
                if (!bytes.isEmpty())
                    return false;
                break;
            default:
                // The size of an unknown field is not known, so nothing after it could be read
                // correctly.
                return false;
            }
        }
    }
    // A file that ends inside a tag or a length leaves the outer stream with an error status.
    return stream.status() == QDataStream::Ok;
}

} // namespace

// The installed translator belongs to the application, not to a test, so it would carry over into
// the next slot. Tests that switch to Russian therefore switch back to English at their end, and
// the first slot must stay first.
class TranslateTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: no translation is installed before it.
    void englishBeforeAnyTranslation();
    void compiledMessages();
    void tellingTranslations_data();
    void tellingTranslations();
    void otherLocaleBringsEnglishBack_data();
    void otherLocaleBringsEnglishBack();
    void translatorOfEndedThread();
    void overlappingCalls();
};

// Looks up all expected messages and must get the source text back. The error text from Hardware
// is checked as well, since it takes the same way through the translation.
void TranslateTest::englishBeforeAnyTranslation()
{
    for (const auto& [context, sourceTexts] : Expected) {
        for (const char* sourceText : sourceTexts)
            QCOMPARE(lookUp(context, sourceText), QString::fromUtf8(sourceText));
    }
    QCOMPARE(Hardware::ServerSide::Error::RunningAnotherTask(), QStringLiteral("Running another task"));
}

void TranslateTest::compiledMessages()
{
    Translate::translate(1); // registers the resource
    QFile file(QStringLiteral(":/qm/Rus.qm"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString language;
    QList<Message> messages;
    QVERIFY(readCompiled(file.readAll(), language, messages));
    QCOMPARE(language, QStringLiteral("ru_RU"));
    // The number is compared on the list, before the set below merges duplicates. Together with
    // the equal sets this shows that no message is stored twice.
    QCOMPARE(messages.size(), 74);

    // The key needs the context too, because texts such as FAIL and forward occur in both
    // LabThread and StandThread.
    QSet<QPair<QString, QString>> compiled;
    // qAsConst keeps the loop from detaching the list, that is, from copying it.
    for (const Message& message : qAsConst(messages)) {
        // An empty translation, or one equal to its source, counts as untranslated. The context
        // and the text are printed, as the loop gives no other hint which message failed.
        QVERIFY2(!message.translation.isEmpty() && message.translation != message.sourceText,
                 qPrintable(message.context + QLatin1Char('/') + message.sourceText));
        compiled.insert({message.context, message.sourceText});
    }
    QSet<QPair<QString, QString>> expected;
    for (const auto& [context, sourceTexts] : Expected) {
        for (const char* sourceText : sourceTexts)
            expected.insert({QString::fromLatin1(context), QString::fromLatin1(sourceText)});
    }
    // Guards the table itself: 34 + 6 + 2 + 22 + 10 messages, and a pair entered twice would lower
    // the sum.
    QCOMPARE(expected.size(), 74);
    QCOMPARE(compiled, expected);
    Translate::translate(0);
}

void TranslateTest::tellingTranslations_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("sourceText");
    QTest::addColumn<QString>("translation");
    // Each row holds context, source text and translation, in the order of the columns.
    const std::vector<std::vector<const char*>> rows = {
        {"QObject", "Transmitter", "Источник"},
        {"QObject", "Switch", "Коммутатор"},
        {"QObject", "Input voltage receiver", "Измеритель входного напряжения"},
        {"QObject", "Output current receiver", "Измеритель выходного тока"},
        {"QObject", "Supply manager", "Менеджер питания"},
        {"QObject", "LH transceiver", "Приёмопередатчик LH"},
        {"QObject", "Running system recovery", "Выполняется восстановление системы"},
        {"QObject", "Invalid task", "Недействительное задание"},
        {"CrashThread", "Mining bitcoin...", "Майнинг биткойна..."},
        {"CrashThread", "Trying to switch off the transmitter...", "Попытка выключения источника..."},
        {"LabThread", "FAIL", "ОТКАЗ"},
        {"StandThread", "FAIL", "ОТКАЗ"},
        {"LabThread", "forward", "вперёд"},
        {"StandThread", "forward", "вперёд"},
        {"LabThread", "mV", "мВ"},
        {"StandThread", "mV", "мВ"},
        {"LabThread", "Ohm", "Ом"},
        {"StandThread", "MOhm", "МОм"},
    };
    for (const auto& row : rows) {
        // The context is part of the row name, since mV and others are listed for two contexts and
        // would otherwise give equal names.
        QTest::addRow("%s %s", row[0], row[1])
            << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
    }
}

void TranslateTest::tellingTranslations()
{
    QFETCH(QString, context);
    QFETCH(QString, sourceText);
    QFETCH(QString, translation);
    Translate::translate(1);
    // Both temporary byte arrays live until the lookup has returned, so their pointers stay valid.
    QCOMPARE(lookUp(context.toUtf8().constData(), sourceText.toUtf8().constData()), translation);
    Translate::translate(0);
}

// 1 selects Russian; the rows take its two neighbours and the largest quint8.
void TranslateTest::otherLocaleBringsEnglishBack_data()
{
    QTest::addColumn<quint8>("locale");
    QTest::newRow("0") << quint8(0);
    QTest::newRow("2") << quint8(2);
    QTest::newRow("255") << quint8(255);
}

void TranslateTest::otherLocaleBringsEnglishBack()
{
    QFETCH(quint8, locale);
    Translate::translate(1);
    // Kept for the last line of the test: a finished string must not follow a later switch.
    const QString russianText = Hardware::ServerSide::Error::RunningSystemRecovery();
    QVERIFY(russian());
    Translate::translate(1); // a fresh translator replaces the installed one
    QVERIFY(russian());
    Translate::translate(locale);
    // The second call with 1 makes this check stricter: had the first translator stayed installed
    // beside the second, Russian would still be found here.
    QVERIFY(english());
    QCOMPARE(Hardware::ServerSide::Error::RunningSystemRecovery(), QStringLiteral("Running system recovery"));
    QCOMPARE(russianText, QStringLiteral("Выполняется восстановление системы")); // built before, keeps its language
}

void TranslateTest::translatorOfEndedThread()
{
    // The call runs in the worker, yet the installation holds for the whole application, so the
    // main thread sees Russian afterwards.
    std::unique_ptr<QThread> worker(QThread::create([] { Translate::translate(1); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    // Destroys the thread object before the lookup, so the translator has to answer without it.
    worker.reset();
    QVERIFY(russian());

    // Replaces, and so destroys, the translator whose thread is gone.
    Translate::translate(0);
    QVERIFY(english());
}

void TranslateTest::overlappingCalls()
{
    // Unserialised, two calls could each install a translator and one of them would stay behind.
    constexpr int Threads = 4;
    // Starts at 0 and holds the threads back until all of them exist, so that their calls really
    // overlap.
    QAtomicInt go;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int index = 0; index < Threads; ++index) {
        // The index is captured by value because the loop goes on changing it. The flag can be
        // captured by reference, as the threads are waited for before it goes out of scope.
        threads.emplace_back(QThread::create([&go, index] {
            while (go.loadAcquire() == 0)
                QThread::yieldCurrentThread();
            // Neighbouring threads are out of step: in round 0 thread 0 asks for English and
            // thread 1 for Russian, in round 1 the reverse. That makes 800 calls in all.
            for (int round = 0; round < 200; ++round)
                Translate::translate(quint8((round + index) % 2));
        }));
        threads.back()->start();
    }
    // The release pairs with the acquire in the waiting loops.
    go.storeRelease(1);
    for (auto& thread : threads)
        QVERIFY(thread->wait(30000));

    // Which call came last is open, so the state is set anew from this thread. A translator left
    // behind by the race would still answer in Russian after the switch to 0 and fail the final
    // check.
    Translate::translate(1);
    QVERIFY(russian());
    Translate::translate(0);
    QVERIFY(english());
}

// Translators need an application object but no windows, so the variant without a GUI is enough.
QTEST_GUILESS_MAIN(TranslateTest)
#include "TranslateTest.moc"
