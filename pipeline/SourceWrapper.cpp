#include "pipeline/SourceWrapper.h"

QByteArray WrapSource(const QString& text)
{
    QByteArray body = text.toLocal8Bit();
    body.replace('\n', "\r\n");
    QByteArray source;
    source.reserve(qsizetype(sizeof kSourceHead) + body.size() + qsizetype(sizeof kSourceTail));
    source.append(kSourceHead).append(body).append(kSourceTail);
    return source;
}
