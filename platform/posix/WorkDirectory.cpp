#include "platform/WorkDirectory.h"

#include "platform/ExitCleanup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// The owner mark, a regular file of this user's, is in the directory.
bool HasOwnerMark(int directoryFd)
{
    struct stat mark {};
    return ::fstatat(directoryFd, kOwnerMarkName, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode)
           && mark.st_uid == ::geteuid();
}

bool WriteOwnerMark(int directoryFd)
{
    const int fd = ::openat(directoryFd, kOwnerMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static constexpr char kText[] = "A work directory of Vendrel, removed when its program ends.\n";
    const bool written = ::write(fd, kText, sizeof kText - 1) == static_cast<ssize_t>(sizeof kText - 1);
    return ::close(fd) == 0 && written;
}

// Empties an abandoned directory of the work files (by their names, never
// following a link), then removes it by its name under `parentFd` if nothing
// else is left in it.
void RemoveAbandoned(int parentFd, const char* name, int directoryFd)
{
    for (const char* file : kWorkFileNames)
        ::unlinkat(directoryFd, file, 0);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

std::unique_ptr<TWorkDirectory> TWorkDirectory::Create(const std::string& parent, std::string& error)
{
    std::string pattern = parent + '/' + kNamePrefix + std::string(kRandomPartLength, 'X');
    // mkdtemp makes the directory with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = SystemReason(errno);
        return nullptr;
    }
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = SystemReason(errno);
        ::rmdir(pattern.c_str());
        return nullptr;
    }
    // Whatever the umask took away.
    ::fchmod(fd, 0700);
    std::unique_ptr<TWorkDirectory> directory(new TWorkDirectory(pattern, fd));
    struct stat status {};
    errno = 0;
    if (::fstat(fd, &status) != 0 || !IsOurs(status)) {
        error = SystemReason(errno != 0 ? errno : EPERM);
        return nullptr;
    }
    // Held until the descriptor closes, also when the process is killed. No
    // other instance takes an unmarked directory, so the lock is free here;
    // the mark follows the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteOwnerMark(fd)) {
        error = SystemReason(errno != 0 ? errno : EPERM);
        return nullptr;
    }
    directory->m_device = static_cast<unsigned long long>(status.st_dev);
    directory->m_inode = static_cast<unsigned long long>(status.st_ino);
    directory->m_cleanupSlot = RegisterExitDirectory(fd, pattern.c_str());
    return directory;
}

TWorkDirectory::TWorkDirectory(std::string path, int fd)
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
        ::rmdir(m_path.c_str());
    ::close(m_fd);
}

bool TWorkDirectory::IsIntact() const
{
    struct stat named {};
    if (::lstat(m_path.c_str(), &named) != 0)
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

void RemoveAbandonedWorkDirectories(const std::string& parent)
{
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        // Marked, and a free lock: made here, and the instance that made it
        // is gone. The lock is kept while the directory is emptied.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
            && HasOwnerMark(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveAbandoned(parentFd, entry->d_name, fd);
        ::close(fd);
    }
    ::closedir(listing);
    ::close(parentFd);
}
