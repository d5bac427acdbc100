#include "platform/ChildSetup.h"

#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

extern char** environ;

namespace {

// Built in the parent: the child must not allocate.
struct TPreparedExec {
    QByteArrayList Strings;
    std::vector<char*> Pointers;
};

}  // namespace

void InstallChildSetup(QProcess& process, const TChildSetup& setup)
{
    auto prepared = std::make_shared<TPreparedExec>();
    prepared->Strings = setup.Argv;
    for (QByteArray& text : prepared->Strings)
        prepared->Pointers.push_back(text.data());
    prepared->Pointers.push_back(nullptr);

    const pid_t parent = ::getpid();
    const int directoryFd = setup.WorkingDirectoryFd;
    const int executableFd = setup.ExecutableFd;
    const std::optional<TToolLimits> limits = setup.Limits;
    process.setChildProcessModifier([parent, directoryFd, executableFd, prepared, limits] {
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the request took hold.
        if (::getppid() != parent)
            ::_exit(127);
#else
        Q_UNUSED(parent);
#endif
        if (limits)
            ApplyToolLimits(*limits);
        if (directoryFd >= 0 && ::fchdir(directoryFd) != 0)
            ::_exit(127);
        if (executableFd >= 0) {
            // An interpreter opens a script by its descriptor's name, after exec.
            ::fcntl(executableFd, F_SETFD, 0);
#if defined(Q_OS_LINUX) && defined(SYS_execveat)
            if (prepared->Pointers.size() > 1)
                ::syscall(SYS_execveat, executableFd, "", prepared->Pointers.data(), environ, AT_EMPTY_PATH);
#endif
            // Still here: QProcess executes the descriptor's path itself.
        }
    });
}
