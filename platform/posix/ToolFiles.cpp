#include "platform/ToolFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw TStagingError(message.toLocal8Bit().toStdString());
}

// The whole of `bytes`, or false at the first short or failed write.
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

void WriteToolFile(const QByteArray& image, const QString& path)
{
    const QFileInfo info(path);
    const QString directory = info.absolutePath();
    const int directoryFd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0) {
        Fail(QStringLiteral("Cannot create file \"%1\". %2")
                 .arg(QDir::toNativeSeparators(info.absoluteFilePath()), QString::fromLocal8Bit(std::strerror(errno))));
    }
    try {
        WriteToolFile(image, directoryFd, directory, QFile::encodeName(info.fileName()).constData());
    } catch (...) {
        ::close(directoryFd);
        throw;
    }
    ::close(directoryFd);
}

void WriteToolFile(const QByteArray& image, int directoryFd, const QString& directoryPath, const char* fileName)
{
    // A fresh file rather than the old one rewritten in place: a program still
    // running from the old image would make writing to it fail (ETXTBSY).
    ::unlinkat(directoryFd, fileName, 0);
    constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR | S_IXUSR;
    const int fd = ::openat(directoryFd, fileName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, ownerOnly);
    if (fd < 0)
        Fail(QStringLiteral("Cannot create file \"%1\". %2")
                 .arg(QDir::toNativeSeparators(QDir(directoryPath).absoluteFilePath(QFile::decodeName(fileName))),
                      QString::fromLocal8Bit(std::strerror(errno))));
    // Creation honours the mode less the umask.
    ::fchmod(fd, ownerOnly);
    const bool whole = WriteAll(fd, image);
    ::close(fd);
    if (!whole)
        Fail(QStringLiteral("Stream write error"));
}

QString ToolProgramPath(const QString& workPath, int toolFd, const char* name)
{
#ifdef Q_OS_LINUX
    Q_UNUSED(workPath);
    Q_UNUSED(name);
    return QStringLiteral("/proc/self/fd/%1").arg(toolFd);
#else
    Q_UNUSED(toolFd);
    return QDir(workPath).filePath(QString::fromLatin1(name));
#endif
}

std::unique_ptr<TInMemoryTool> TInMemoryTool::Make(const QString& name, const QByteArray& image)
{
#if defined(__linux__) && defined(MFD_ALLOW_SEALING)
#ifndef MFD_EXEC
    constexpr unsigned kExecutable = 0x0010U;
#else
    constexpr unsigned kExecutable = MFD_EXEC;
#endif
    const QByteArray fileName = QFile::encodeName(name);
    // Systems before the executable flag refuse it; without it they allow exec.
    int fd = ::memfd_create(fileName.constData(), MFD_CLOEXEC | MFD_ALLOW_SEALING | kExecutable);
    if (fd < 0 && errno == EINVAL)
        fd = ::memfd_create(fileName.constData(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<TInMemoryTool> tool(new TInMemoryTool(fd));
    ::fchmod(fd, S_IRUSR | S_IXUSR);
    if (!WriteAll(fd, image))
        Fail(QStringLiteral("Stream write error"));
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    return tool;
#else
    Q_UNUSED(name);
    Q_UNUSED(image);
    return nullptr;
#endif
}

TInMemoryTool::~TInMemoryTool()
{
    ::close(m_fd);
}
