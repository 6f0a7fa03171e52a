#pragma once
// The number of hubs the procedures address; hub 0 is the main unit.
// Any thread may call it; each accessor takes the lock for the one read or write.

#include <QMutex>
#include <QtGlobal>

class Hubs
{
public:
    static Hubs* instance();

    quint8 hubs() const;
    void setHubs(quint8 hubs);
    // Electrode positions are written with their hub unless there is exactly one.
    bool extended() const;

    // A task with the plus flag counts two hubs while it runs. Workers overlap (a dropped one may still run
    // when the next starts), so the two hubs hold while any of them runs and the set count comes back
    // when the last one ends; a count set meanwhile takes effect then.
    void beginTwoHubs();
    void endTwoHubs();

private:
    Hubs() = default;
    Q_DISABLE_COPY(Hubs)

    mutable QMutex m_mutex;
    quint8 m_hubs = 1;
    int m_twoHubsTasks = 0;
};
