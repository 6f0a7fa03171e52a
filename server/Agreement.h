#pragma once
// Constants agreed with the client program: the addresses under which a client finds the instrument.
// The server itself reads none of them.

#include <QString>

namespace Agreement {
inline const QString WiFiIpAddress = QStringLiteral("192.168.4.1");
inline const QString EthernetIpAddress = QStringLiteral("192.168.1.10");
} // namespace Agreement
