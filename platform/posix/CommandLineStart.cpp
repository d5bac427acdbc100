#include "platform/CommandLineStart.h"

#include "platform/ExitCleanup.h"

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool KeepStandardStream(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1)
        return true;
    ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    return false;
}

}  // namespace

bool KeepStandardStreams()
{
    // In order: a closed stream takes the lowest free number, its own.
    const bool inputOpen = KeepStandardStream(STDIN_FILENO);
    KeepStandardStream(STDOUT_FILENO);
    KeepStandardStream(STDERR_FILENO);
    return inputOpen;
}

void SetUpCommandLineSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    EndCleanlyOnSignals({SIGTERM, SIGHUP, SIGINT, SIGPIPE});
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return std::string();
    const std::string file(path, static_cast<std::size_t>(length));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash == 0 ? 1 : slash);
}
