#include "SimSetup.h"

#include <algorithm>

QList<QPair<quint8, quint8>> SimSetup::electrodes(quint8 line) const
{
    QList<QPair<quint8, quint8>> result;
    for (auto hub = switches.cbegin(); hub != switches.cend(); ++hub) {
        for (const Switch& module : hub.value()) {
            for (const quint8 relay : module.lines.value(line))
                result.append({hub.key(), relay});
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}
