#pragma once
// Installs the Russian translation of the user texts for the whole process, or removes it.
// Any thread may call it (the main thread and initialisation workers do); overlapping calls take turns.

#include <QtGlobal>

class Translate
{
public:
    Translate() = delete;

    // 1: Russian; any other code: the English source texts.
    static void translate(quint8 locale);
};
