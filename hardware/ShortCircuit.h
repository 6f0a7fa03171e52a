#pragma once
// Whether the last voltage index sent to the transmitter was that of the test pulses; words its short-circuit failure.
// Any thread may call it; each accessor takes the lock for the one read or write.

#include <QMutex>

class ShortCircuit
{
public:
    static ShortCircuit* instance();

    bool shortCircuit() const;
    void setShortCircuit(bool shortCircuit);

private:
    ShortCircuit() = default;
    Q_DISABLE_COPY(ShortCircuit)

    mutable QMutex m_mutex;
    // True until the first index is sent.
    bool m_shortCircuit = true;
};
