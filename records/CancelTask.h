#pragma once
// Asks the server to drop the running task and switch the modules off; the dispatcher answers it itself.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class CancelTask : public Task
{
public:
    CancelTask() = default;
    explicit CancelTask(quint32 identifier);

    static constexpr quint8 Code = RecordCode::Cancel;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;
};
