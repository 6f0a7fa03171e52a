#include "hardware/NoteBook.h"

#include <QMutexLocker>

NoteBook* NoteBook::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static NoteBook* const singleton = new NoteBook();
    return singleton;
}

QString NoteBook::note() const
{
    QMutexLocker locker(&m_mutex);
    return m_note;
}

void NoteBook::setNote(const QString& note)
{
    QMutexLocker locker(&m_mutex);
    m_note = note;
}

void NoteBook::clear()
{
    QMutexLocker locker(&m_mutex);
    m_note.clear();
}
