#include "pipeline/SourceWrapper.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringEncoder>

namespace {

constexpr qsizetype kSliceChars = 16 * 1024;

bool WriteAll(QIODevice& device, const char* data, qsizetype size)
{
    return device.write(data, size) == size;
}

}  // namespace

bool WriteWrappedSource(QIODevice& device, const QString& text)
{
    if (!WriteAll(device, kSourceHead, qsizetype(sizeof kSourceHead) - 1))
        return false;

    // The encoder keeps its state from slice to slice (a surrogate pair may be
    // cut in two).
    QStringEncoder encoder(kSourceEncoding);
    QByteArray slice;
    for (qsizetype start = 0; start < text.size(); start += kSliceChars) {
        const QByteArray bytes = encoder.encode(QStringView(text).mid(start, kSliceChars));
        slice.resize(bytes.size() + bytes.count('\n'));
        char* out = slice.data();
        for (const char byte : bytes) {
            // Every "\n" of the box becomes "\r\n".
            if (byte == '\n')
                *out++ = '\r';
            *out++ = byte;
        }
        if (!WriteAll(device, slice.constData(), slice.size()))
            return false;
    }

    return WriteAll(device, kSourceTail, qsizetype(sizeof kSourceTail) - 1);
}

QByteArray WrapSource(const QString& text)
{
    QByteArray source;
    QBuffer buffer(&source);
    buffer.open(QIODevice::WriteOnly);
    WriteWrappedSource(buffer, text);
    return source;
}
