#include "app/SourceFile.h"

#include "pipeline/SourceWrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TSourceText DecodeSource(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        throw TSourceFileError(QStringLiteral("It holds NUL bytes: it is a binary file, not assembly text."));
    // A byte order mark stays in the text, as a character of its own, so
    // that it is written back.
    // Stateless: the bytes are the whole file, and a character cut short at
    // its end is no text either.
    QStringDecoder decoder(kSourceEncoding,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    TSourceText source;
    source.text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Every byte is a character of its own in Latin-1: written back the
        // same way, the bytes come out unchanged.
        source.text = QString::fromLatin1(bytes);
        source.encoding = TSourceEncoding::Latin1;
    }
    source.lineEnds = bytes.contains("\r\n") ? leCrLf : leLf;
    if (source.lineEnds == leCrLf)
        source.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return source;
}

QByteArray EncodeSource(const QString& text, TLineEnds lineEnds, TSourceEncoding encoding)
{
    const bool latin1 = encoding == TSourceEncoding::Latin1;
    QStringEncoder encoder(latin1 ? QStringConverter::Latin1 : kSourceEncoding);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        throw TSourceFileError(latin1 ? QStringLiteral("The text holds characters that the file's 8-bit encoding "
                                                       "cannot write.")
                                      : QStringLiteral("The text holds characters that this system's encoding "
                                                       "cannot write."));
    if (lineEnds == leCrLf)
        bytes.replace("\n", "\r\n");
    return bytes;
}

namespace {

QString NotAFileReason(bool folder)
{
    return folder ? QStringLiteral("It is a folder.")
                  : QStringLiteral("It is not a regular file (a named pipe, a device or a socket).");
}

// Opens `path` for reading only when it is a regular file, without waiting:
// a named pipe opened the usual way blocks until a writer comes.
void OpenRegularFile(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw TSourceFileError(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        throw TSourceFileError(NotAFileReason(folder));
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw TSourceFileError(file.errorString());
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw TSourceFileError(NotAFileReason(info.isDir()));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TSourceFileError(file.errorString());
#endif
}

}  // namespace

TSourceText ReadSourceFile(const QString& path)
{
    QFile file;
    OpenRegularFile(file, path);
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

void WriteSourceFile(const QString& path, const QString& text, TLineEnds lineEnds, TSourceEncoding encoding)
{
    const QByteArray bytes = EncodeSource(text, lineEnds, encoding);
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
