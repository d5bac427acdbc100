#include "platform/ChildSetup.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

extern char** environ;

TPreparedChild::TPreparedChild(const TChildSetup& setup)
    : m_parent(static_cast<long long>(::getpid()))
    , m_directoryFd(setup.WorkingDirectoryFd)
    , m_executableFd(setup.ExecutableFd)
    , m_limits(setup.Limits)
    , m_strings(setup.Argv)
{
    m_pointers.reserve(m_strings.size() + 1);
    for (std::string& text : m_strings)
        m_pointers.push_back(text.data());
    m_pointers.push_back(nullptr);
}

void TPreparedChild::Enter() const noexcept
{
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request took hold.
    if (static_cast<long long>(::getppid()) != m_parent)
        ::_exit(127);
#else
    static_cast<void>(m_parent);
#endif
    if (m_limits)
        ApplyToolLimits(*m_limits);
    if (m_directoryFd >= 0 && ::fchdir(m_directoryFd) != 0)
        ::_exit(127);
    if (m_executableFd >= 0) {
        // An interpreter opens a script by its descriptor's name, after exec.
        ::fcntl(m_executableFd, F_SETFD, 0);
#if defined(__linux__) && defined(SYS_execveat)
        if (m_pointers.size() > 1)
            ::syscall(SYS_execveat, m_executableFd, "", m_pointers.data(), environ, AT_EMPTY_PATH);
#endif
        // Still here: the caller executes the descriptor's path itself.
    }
}
