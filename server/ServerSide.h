#pragma once
// Constants of the server's own protocols: the delimiters of task records and of the beacon record.

#include <QByteArray>

namespace ServerSide {

namespace Property {
inline const QByteArray Delimiter = QByteArrayLiteral("ServerSide::Property::Delimiter");
constexpr quint16 Port = 19818;
constexpr int MaxPendingConnections = 2;
} // namespace Property

namespace Info {
inline const QByteArray Delimiter = QByteArrayLiteral("ServerSide::Info::Delimiter");
constexpr quint16 Port = 22539;
constexpr int MaxPendingConnections = 1;
constexpr int Interval = 500;
} // namespace Info

} // namespace ServerSide
