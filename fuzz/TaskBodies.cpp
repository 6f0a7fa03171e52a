// Any body of any code through the task factory: a code has a task class exactly when the server takes
// it, and whatever a body holds, the decoded task re-encodes to bytes that decode to the same bytes again,
// into a fresh task or one that held another body before: the same decoded body again, and a different,
// longer one (every byte inverted, then filler), so that a field a short body does not reach and that
// keeps its earlier value shows.
// Input: the code, then the body.

#include "FuzzInput.h"

#include "records/Task.h"
#include "records/Tasks.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int FillerLength = 64;

void fail(const char* what, quint8 code)
{
    std::fprintf(stderr, "task code %u: %s\n", unsigned(code), what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 code = input.byte();
    const QByteArray body = input.rest();

    const std::unique_ptr<Task> task = Tasks::create(code);
    const bool known = code < 15 && code != 4;
    if ((task != nullptr) != known)
        fail(known ? "no task class" : "a task class for a code no task has", code);
    if (task == nullptr)
        return 0;
    if (task->code() != code)
        fail("the task class answers to another code", code);

    task->fromByteArray(body);
    const QByteArray encoded = task->toByteArray();

    const std::unique_ptr<Task> fresh = Tasks::create(code);
    fresh->fromByteArray(encoded);
    if (fresh->toByteArray() != encoded)
        fail("a re-encoded body decodes to other bytes", code);
    if (fresh->identifier() != task->identifier())
        fail("a re-encoded body decodes to another identifier", code);

    // The same object again: nothing of the body before may survive.
    fresh->fromByteArray(body);
    if (fresh->toByteArray() != encoded)
        fail("a reused task decodes a body otherwise than a fresh one", code);

    QByteArray other = body;
    for (char& byte : other)
        byte = char(~byte);
    other += QByteArray(FillerLength, char(0xa5));
    const std::unique_ptr<Task> reused = Tasks::create(code);
    reused->fromByteArray(other);
    reused->fromByteArray(body);
    if (reused->toByteArray() != encoded)
        fail("a field keeps what a different body before set", code);
    if (reused->identifier() != task->identifier())
        fail("the identifier keeps what a different body before set", code);
    return 0;
}
