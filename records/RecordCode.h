#pragma once
// The one-byte code of each record class, which frames its body on the wire: a task and the report that
// answers it share their code; the error report's code has no task, and no record has a code above these.

#include <QtGlobal>

namespace RecordCode {
constexpr quint8 Cancel = 0;
constexpr quint8 Command = 1;
constexpr quint8 Engine = 2;
constexpr quint8 Eri = 3;
constexpr quint8 Error = 4;
constexpr quint8 Find = 5;
constexpr quint8 Hubs = 6;
constexpr quint8 Initialize = 7;
constexpr quint8 Lab = 8;
constexpr quint8 Resistance = 9;
constexpr quint8 Sensors = 10;
constexpr quint8 Settings = 11;
constexpr quint8 Sp = 12;
constexpr quint8 Hidden = 13;
constexpr quint8 Stand = 14;
} // namespace RecordCode
