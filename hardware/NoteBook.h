#pragma once
// The note naming the electrode pair being energised, so that failure texts raised meanwhile can name it.
// Any thread may call it; each accessor takes the lock for the one read or write.

#include <QMutex>
#include <QString>

class NoteBook
{
public:
    static NoteBook* instance();

    // A copy, taken under the lock.
    QString note() const;
    void setNote(const QString& note);
    void clear();

private:
    NoteBook() = default;
    Q_DISABLE_COPY(NoteBook)

    mutable QMutex m_mutex;
    QString m_note;
};
