#include "pipeline/WorkDirectory.h"

#include "pipeline/ExitCleanup.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char kNamePrefix[] = "vendrel-";
constexpr std::size_t kRandomPartLength = 6;

bool IsOurs(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

bool IsWorkDirectoryName(const char* name)
{
    const std::size_t prefixLength = sizeof kNamePrefix - 1;
    return std::strncmp(name, kNamePrefix, prefixLength) == 0 && std::strlen(name) == prefixLength + kRandomPartLength;
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Empties an abandoned directory of the files in it (not following links,
// not descending), then removes it by its name under `parentFd`.
void RemoveAbandoned(int parentFd, const char* name, int directoryFd)
{
    const int listFd = ::dup(directoryFd);
    if (listFd < 0)
        return;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        ::unlinkat(directoryFd, entry->d_name, 0);
    }
    ::closedir(listing);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

std::unique_ptr<TWorkDirectory> TWorkDirectory::Create(const QString& parent, QString& error)
{
    QByteArray pattern = QFile::encodeName(parent) + '/' + kNamePrefix + QByteArray(kRandomPartLength, 'X');
    // mkdtemp makes the directory with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = SystemReason(errno);
        return nullptr;
    }
    const int fd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = SystemReason(errno);
        ::rmdir(pattern.constData());
        return nullptr;
    }
    // Whatever the umask took away.
    ::fchmod(fd, 0700);
    // Held until the descriptor closes, also when the process is killed.
    ::flock(fd, LOCK_EX | LOCK_NB);
    std::unique_ptr<TWorkDirectory> directory(new TWorkDirectory(QFile::decodeName(pattern), fd));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !IsOurs(status)) {
        error = SystemReason(errno != 0 ? errno : EPERM);
        return nullptr;
    }
    directory->m_device = static_cast<unsigned long long>(status.st_dev);
    directory->m_inode = static_cast<unsigned long long>(status.st_ino);
    directory->m_cleanupSlot = RegisterExitDirectory(fd, pattern.constData());
    return directory;
}

TWorkDirectory::TWorkDirectory(QString path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{
}

TWorkDirectory::~TWorkDirectory()
{
    UnregisterExitDirectory(m_cleanupSlot);
    for (const char* name : kWorkFileNames)
        Remove(name);
    // The name is removed only while it still leads here; rmdir never
    // follows a link and takes only an empty directory.
    if (IsIntact())
        ::rmdir(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

bool TWorkDirectory::IsIntact() const
{
    struct stat named {};
    if (::lstat(QFile::encodeName(m_path).constData(), &named) != 0)
        return false;
    return IsOurs(named) && static_cast<unsigned long long>(named.st_dev) == m_device
           && static_cast<unsigned long long>(named.st_ino) == m_inode;
}

int TWorkDirectory::Open(const char* name, int flags) const
{
    return ::openat(m_fd, name, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool TWorkDirectory::IsRegularFile(const char* name) const
{
    struct stat status {};
    return ::fstatat(m_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

void TWorkDirectory::Remove(const char* name) const
{
    ::unlinkat(m_fd, name, 0);
}

void RemoveAbandonedWorkDirectories(const QString& parent)
{
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const int listFd = ::dup(parentFd);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (listing == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(parentFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsWorkDirectoryName(entry->d_name))
            continue;
        struct stat named {};
        if (::fstatat(parentFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !IsOurs(named))
            continue;
        const int fd = ::openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // A free lock: the instance that made it is gone. The lock is kept
        // while the directory is emptied.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveAbandoned(parentFd, entry->d_name, fd);
        ::close(fd);
    }
    ::closedir(listing);
    ::close(parentFd);
}
