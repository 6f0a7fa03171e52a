#pragma once
// Whether the input-voltage receivers accept the switch-off command ROff, as initialisation found out.
// Any thread may call it; each accessor takes the lock for the one read or write.

#include <QMutex>

class Support
{
public:
    static Support* instance();

    bool ROff() const;
    void setROff(bool ROff);

private:
    Support() = default;
    Q_DISABLE_COPY(Support)

    mutable QMutex m_mutex;
    bool m_ROff = false;
};
