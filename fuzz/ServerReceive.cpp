// The task server's receive path as a client's socket feeds it: the real Server on a real loopback
// connection, in this process, with no CAN device (the plug-in named below does not exist), so that every
// task with a good digest and a known code is answered at once: a cancel with its report, any other with
// "Can not access data bus". The bytes arrive in the chunks the input chooses. Whatever they hold, every
// record that the delimiters cut, whose digest holds and whose code has a task, is answered once, in
// order, with its identifier; nothing else is answered; every record written back is whole; and the
// server warns, in order, of every cut record whose digest fails and of every one whose code has no task,
// and of nothing else.
// Runs in a private network namespace when it can, so that the fixed port cannot meet another server.
//
// Input: the operations of Operation (FuzzInput.h).

#include "FuzzInput.h"
#include "LinkFlags.h"

#include "records/CancelTask.h"
#include "records/ErrorReport.h"
#include "records/RecordCode.h"
#include "records/Report.h"
#include "records/Reports.h"
#include "records/Task.h"
#include "records/Tasks.h"
#include "hardware/Hardware.h"
#include "server/Framing.h"
#include "server/Server.h"
#include "server/ServerSide.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace {

const QByteArray& Delimiter = ServerSide::Property::Delimiter;
constexpr quint32 SentinelIdentifier = 0x5e5e5e5e;
constexpr int AnswerTimeout = 5000;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "server receive: %s\n", qPrintable(what));
    std::abort();
}

void privateLoopback()
{
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0)
        setLinkUp("lo", true);
}

QByteArray recordOf(const QByteArray& payload, bool brokenDigest, const QByteArray& trailing = QByteArray())
{
    QByteArray hash = Framing::digest(payload);
    if (brokenDigest)
        hash[0] = char(hash.at(0) ^ 0x01);
    QByteArray record = Framing::record(payload, hash);
    // Bytes between the digest and the delimiter, which ends the record in its stream form: its length,
    // then its bytes.
    record.insert(record.size() - int(sizeof(quint32)) - Delimiter.size(), trailing);
    return record;
}

QByteArray malformed(FuzzInput& input)
{
    switch (Malformation(input.byte() % Malformations)) {
    case Malformation::Empty:
        return recordOf(QByteArray(), false);
    case Malformation::Short: {
        const quint8 code = input.byte();
        QByteArray payload = Framing::payload(code, input.bytes(input.u16()));
        payload.chop(1 + input.byte() % payload.size());
        return recordOf(payload, false);
    }
    case Malformation::Trailing: {
        const quint8 code = input.byte();
        const QByteArray payload = Framing::payload(code, input.bytes(input.u16()));
        return recordOf(payload, false, input.bytes(input.byte()));
    }
    }
    return QByteArray();
}

// The code and body of a cut record, when its digest holds.
bool checkedBody(const QByteArray& record, quint8& code, QByteArray& body)
{
    QByteArray payload;
    if (!Framing::open(record, payload))
        return false;
    Framing::decode(payload, code, body);
    return true;
}

const QString DigestWarning =
    QStringLiteral("Server::on_readyRead, hash != QCryptographicHash::hash(payload, QCryptographicHash::Sha256)");

QStringList warnings;

struct Answer
{
    quint8 code;
    quint32 identifier;
    quint8 taskCode;
};

// What the server must answer for one cut record: nothing, or a report of this code and identifier; and
// the warning it must write, if any.
bool expectedAnswer(const QByteArray& record, Answer& answer, QStringList& warned)
{
    quint8 code = 0;
    QByteArray body;
    if (!checkedBody(record, code, body)) {
        warned.append(DigestWarning);
        return false;
    }
    const std::unique_ptr<Task> task = Tasks::create(code);
    if (task == nullptr) {
        warned.append(QStringLiteral("Server::on_readyRead, taskCode == %1").arg(code));
        return false;
    }
    task->fromByteArray(body);
    answer = {code == RecordCode::Cancel ? RecordCode::Cancel : RecordCode::Error, task->identifier(), code};
    return true;
}

// Cuts at every delimiter, as a reader of the whole stream at once would.
QList<QByteArray> cut(const QByteArray& stream)
{
    QList<QByteArray> records;
    int start = 0;
    for (int position; (position = stream.indexOf(Delimiter, start)) >= 0; start = position + Delimiter.size())
        records.append(stream.mid(start, position - start));
    return records;
}

struct Case
{
    QByteArray stream;
    QList<int> cuts;
};

Case build(FuzzInput& input)
{
    Case result;
    while (!input.atEnd()) {
        const auto operation = Operation(input.byte() % Operations);
        switch (operation) {
        case Operation::Raw:
            result.stream += input.bytes(input.byte());
            break;
        case Operation::Record:
        case Operation::BrokenRecord: {
            const bool broken = operation == Operation::BrokenRecord;
            const quint8 code = input.byte();
            const QByteArray body = input.bytes(input.u16());
            result.stream += recordOf(Framing::payload(code, body), broken);
            break;
        }
        case Operation::Delimiter:
            result.stream += Delimiter;
            break;
        case Operation::Cut:
            result.cuts.append(result.stream.size());
            break;
        case Operation::Malformed:
            result.stream += malformed(input);
            break;
        }
    }
    // A delimiter ends whatever was left open, and the sentinel's report tells that all before it is read.
    result.stream += Delimiter;
    result.stream
        += recordOf(Framing::payload(RecordCode::Cancel, CancelTask(SentinelIdentifier).toByteArray()), false);
    return result;
}

void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Outside exec() the server's closed sockets are only deleted when asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void checkReport(const QByteArray& record, const Answer& expected)
{
    quint8 code = 0;
    QByteArray body;
    if (!checkedBody(record, code, body))
        fail(QStringLiteral("a report with a broken digest"));
    const std::unique_ptr<Report> report = Reports::create(code);
    if (report == nullptr || code != expected.code)
        fail(QStringLiteral("report code %1 where %2 is due").arg(int(code)).arg(expected.code));
    report->fromByteArray(body);
    if (report->identifier() != expected.identifier)
        fail(QStringLiteral("report for %1 where %2 is due").arg(report->identifier()).arg(expected.identifier));
    if (report->toByteArray() != body)
        fail(QStringLiteral("a report body that does not decode to itself"));
    if (expected.code == RecordCode::Error) {
        const QString due = Hardware::ServerSide::Error::CanNotAccessDataBus()
                            + QStringLiteral("\nCore::performTask, taskCode == %1, ").arg(expected.taskCode);
        const QString text = static_cast<const ErrorReport*>(report.get())->errorString();
        if (!text.startsWith(due))
            fail(QStringLiteral("error text \"%1\"").arg(text));
    }
}

// The server's own warnings are kept for the check; the dispatcher's about the missing bus are not.
void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("Server::")))
        warnings.append(message);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    privateLoopback();
    qputenv("SERVERSIDE_CAN_PLUGIN", "serverside-fuzz-nodevice");
    qInstallMessageHandler(collect);
    static int argc = 1;
    static char name[] = "fuzz_server_receive";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    static Server* const server = new Server;
    Q_UNUSED(server)
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Case current = build(input);

    QList<Answer> expected;
    QStringList warned;
    for (const QByteArray& record : cut(current.stream)) {
        Answer answer{};
        if (expectedAnswer(record, answer, warned))
            expected.append(answer);
    }
    warnings.clear();

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, ServerSide::Property::Port);
    if (!client.waitForConnected(AnswerTimeout))
        fail(QStringLiteral("no connection: %1").arg(client.errorString()));
    pump();
    int from = 0;
    QList<int> cuts = current.cuts;
    cuts.append(current.stream.size());
    for (const int to : cuts) {
        if (to <= from)
            continue;
        client.write(current.stream.mid(from, to - from));
        client.flush();
        pump();
        from = to;
    }

    QByteArray received;
    QList<QByteArray> reports;
    QElapsedTimer clock;
    clock.start();
    while (reports.size() < expected.size()) {
        if (clock.elapsed() > AnswerTimeout)
            fail(QStringLiteral("%1 reports where %2 are due").arg(reports.size()).arg(expected.size()));
        pump();
        if (client.bytesAvailable() == 0)
            client.waitForReadyRead(1);
        received += client.readAll();
        reports = cut(received);
    }
    for (int i = 0; i < expected.size(); ++i)
        checkReport(reports[i], expected[i]);
    // Anything after the sentinel's report would answer a record that was never cut.
    pump();
    received += client.readAll();
    if (cut(received).size() != expected.size())
        fail(QStringLiteral("a report beyond the ones due"));
    if (warnings != warned)
        fail(QStringLiteral("warnings \"%1\" where \"%2\" are due")
                 .arg(warnings.join(QLatin1String("\", \"")), warned.join(QLatin1String("\", \""))));
    client.abort();
    pump();
    return 0;
}
