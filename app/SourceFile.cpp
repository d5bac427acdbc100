#include "app/SourceFile.h"

#include "pipeline/SourceWrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

TSourceText DecodeSource(const QByteArray& bytes)
{
    // A byte order mark stays in the text, as a character of its own, so
    // that it is written back.
    QStringDecoder decoder(kSourceEncoding, QStringConverter::Flag::ConvertInitialBom);
    TSourceText source;
    source.text = decoder.decode(bytes);
    if (decoder.hasError())
        throw TSourceFileError(QStringLiteral(
            "It holds bytes that are not text in this system's encoding, and saving it would change them."));
    source.lineEnds = bytes.contains("\r\n") ? leCrLf : leLf;
    if (source.lineEnds == leCrLf)
        source.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return source;
}

QByteArray EncodeSource(const QString& text, TLineEnds lineEnds)
{
    QStringEncoder encoder(kSourceEncoding);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        throw TSourceFileError(QStringLiteral("The text holds characters that this system's encoding cannot write."));
    if (lineEnds == leCrLf)
        bytes.replace("\n", "\r\n");
    return bytes;
}

TSourceText ReadSourceFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TSourceFileError(file.errorString());
    if (file.size() > kMaxSourceFileSize)
        throw TSourceFileError(QStringLiteral("It is larger than %1 MiB.").arg(kMaxSourceFileSize / (1024 * 1024)));
    // One byte more than allowed tells a file that grew (or a device that has
    // no size) from one that fits.
    const QByteArray bytes = file.read(kMaxSourceFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw TSourceFileError(file.errorString());
    if (bytes.size() > kMaxSourceFileSize)
        throw TSourceFileError(QStringLiteral("It is larger than %1 MiB.").arg(kMaxSourceFileSize / (1024 * 1024)));
    return DecodeSource(bytes);
}

void WriteSourceFile(const QString& path, const QString& text, TLineEnds lineEnds)
{
    const QByteArray bytes = EncodeSource(text, lineEnds);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TSourceFileError(file.errorString());
    // A short write is tried again for the rest, which then tells why it
    // failed (a full disk, a size limit). Flushed here rather than in
    // commit(), which forgets the reason.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            break;
        written += qsizetype(count);
    }
    if (written != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw TSourceFileError(reason);
    }
    // Until here the file on disk is untouched; commit() replaces it whole.
    if (!file.commit())
        throw TSourceFileError(file.errorString());
}

bool IsSourceFileName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const char* allowed : {"s", "asm", "txt"}) {
        if (suffix.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
