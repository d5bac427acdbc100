#include "platform/ToolFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string& message)
{
    throw TStagingError(message);
}

[[noreturn]] void FailToCreate(const std::string& path, int error)
{
    Fail("Cannot create file \"" + path + "\". " + std::strerror(error));
}

// The whole of `bytes`, or false at the first short or failed write.
bool WriteAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// `fileName` inside the directory `directoryPath`, as a message names it.
std::string PathInDirectory(const std::string& directoryPath, const char* fileName)
{
    if (fileName[0] == '/' || directoryPath.empty())
        return fileName;
    if (directoryPath.back() == '/')
        return directoryPath + fileName;
    return directoryPath + '/' + fileName;
}

}  // namespace

void WriteToolFile(std::string_view image, const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0)
        FailToCreate(path, errno);
    try {
        WriteToolFile(image, directoryFd, directory, fileName.c_str());
    } catch (...) {
        ::close(directoryFd);
        throw;
    }
    ::close(directoryFd);
}

void WriteToolFile(std::string_view image, int directoryFd, const std::string& directoryPath, const char* fileName)
{
    // A fresh file rather than the old one rewritten in place: a program still
    // running from the old image would make writing to it fail (ETXTBSY).
    ::unlinkat(directoryFd, fileName, 0);
    constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR | S_IXUSR;
    const int fd = ::openat(directoryFd, fileName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, ownerOnly);
    if (fd < 0)
        FailToCreate(PathInDirectory(directoryPath, fileName), errno);
    // Creation honours the mode less the umask.
    ::fchmod(fd, ownerOnly);
    const bool whole = WriteAll(fd, image);
    ::close(fd);
    if (!whole)
        Fail("Stream write error");
}

std::string ToolProgramPath(const std::string& workPath, int toolFd, const char* name)
{
#ifdef __linux__
    static_cast<void>(workPath);
    static_cast<void>(name);
    return "/proc/self/fd/" + std::to_string(toolFd);
#else
    static_cast<void>(toolFd);
    return PathInDirectory(workPath, name);
#endif
}

std::unique_ptr<TInMemoryTool> TInMemoryTool::Make(const char* name, std::string_view image)
{
#if defined(__linux__) && defined(MFD_ALLOW_SEALING)
#ifndef MFD_EXEC
    constexpr unsigned kExecutable = 0x0010U;
#else
    constexpr unsigned kExecutable = MFD_EXEC;
#endif
    // Systems before the executable flag refuse it; without it they allow exec.
    int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING | kExecutable);
    if (fd < 0 && errno == EINVAL)
        fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<TInMemoryTool> tool(new TInMemoryTool(fd));
    ::fchmod(fd, S_IRUSR | S_IXUSR);
    if (!WriteAll(fd, image))
        Fail("Stream write error");
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    return tool;
#else
    static_cast<void>(name);
    static_cast<void>(image);
    return nullptr;
#endif
}

TInMemoryTool::~TInMemoryTool()
{
    ::close(m_fd);
}
