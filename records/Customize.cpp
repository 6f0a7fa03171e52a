#include "records/Customize.h"

#include <QDataStream>

void Customize::customizeDataStream(QDataStream* stream)
{
    if (stream == nullptr)
        qBadAlloc();
    stream->setVersion(QDataStream::Qt_5_6); // 17, the form every peer of the server speaks
}
