#pragma once
// Looks for the modules that answer on one hub.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class FindTask : public Task
{
public:
    FindTask() = default;
    FindTask(quint32 identifier, bool plus, quint8 hub);

    static constexpr quint8 Code = RecordCode::Find;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    bool plus() const;
    quint8 hub() const;

private:
    bool m_plus = false;
    quint8 m_hub = 0;
};
