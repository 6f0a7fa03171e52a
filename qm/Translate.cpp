#include "qm/Translate.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QTranslator>

// The compiled translation lives in a library of its own, whose resources register only when asked to;
// the macro must stand outside any namespace.
static void initTranslationsResource()
{
    Q_INIT_RESOURCE(translations);
}

namespace {
namespace Locale {
constexpr quint8 Russian = 1;
} // namespace Locale
} // namespace

void Translate::translate(quint8 locale)
{
    // A dropped initialisation worker may still call this while the main thread does so for the next task.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    static const bool resourceReady = (initTranslationsResource(), true);
    Q_UNUSED(resourceReady)

    static QTranslator* translator = nullptr;
    if (translator != nullptr) {
        QCoreApplication::removeTranslator(translator);
        // Deleted here rather than later: the translator may belong to a worker thread that has ended and
        // will never run the event loop a deferred delete needs. Once removed no lookup can reach it.
        delete translator;
        translator = nullptr;
    }
    if (locale != Locale::Russian)
        return;
    translator = new QTranslator();
    const bool loaded = translator->load(QStringLiteral(":/qm/Rus.qm"));
    Q_UNUSED(loaded)
    QCoreApplication::installTranslator(translator);
}
