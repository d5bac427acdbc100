#include "platform/ToolRun.h"

#include "platform/ExitCleanup.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

TToolRun RunToolToEnd(const TChildSetup& setup, std::size_t maxOutput)
{
    TToolRun run;
    const TPreparedChild prepared(setup);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return run;
    TFileDescriptor readEnd(ends[0]);
    TFileDescriptor writeEnd(ends[1]);
    const TFileDescriptor nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!nothing.IsValid())
        return run;

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: only async-signal-safe calls from here on.
        if (::dup2(nothing.Get(), STDIN_FILENO) < 0 || ::dup2(writeEnd.Get(), STDOUT_FILENO) < 0
            || ::dup2(writeEnd.Get(), STDERR_FILENO) < 0)
            ::_exit(127);
        prepared.Enter();
        ::_exit(127);
    }
    writeEnd.Reset();
    if (pid < 0)
        return run;
    run.Started = true;
    const TExitChildRegistration registration(pid);

    char buffer[4096];
    for (;;) {
        const long long got = ReadSome(readEnd.Get(), buffer, sizeof buffer);
        if (got <= 0)
            break;
        const std::size_t room = maxOutput - run.Output.size();
        const std::size_t kept = static_cast<std::size_t>(got) < room ? static_cast<std::size_t>(got) : room;
        run.Output.append(buffer, kept);
        if (kept < static_cast<std::size_t>(got))
            run.OutputCut = true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            run.Exited = false;
            return run;
        }
    }
    run.Exited = WIFEXITED(status);
    run.ExitCode = run.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return run;
}
