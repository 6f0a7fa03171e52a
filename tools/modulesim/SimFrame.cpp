/*
 * Builds a frame's text, with the time to three decimals.
 */
#include "SimFrame.h"

#include "VirtualCanLine.h"

QString SimFrame::toString() const
{
    return QStringLiteral("%1 #%2 %3").arg(time, 0, 'f', 3).arg(client).arg(QString::fromLatin1(VirtualCanLine::frame(frame)));
}
