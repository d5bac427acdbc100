// vendrel-cli: the compile of Vendrel's window without the window, for
// scripts and terminals.

#include "cli/CliArguments.h"
#include "cli/CliRunner.h"
#include "cli/LocalBytes.h"
#include "pipeline/CompilePipeline.h"
#include "platform/ExitCleanup.h"
#include "vendrel_version.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Whether the standard stream `fd` was open at the start. A closed one gets
// the null device in its place, so that no file opened later takes its number
// and is mistaken for it (or handed to a tool as its input). Standard output
// gets it for reading only: a listing written there must fail as a write
// error, not vanish.
bool KeepStandardStream(int fd)
{
#ifdef Q_OS_UNIX
    if (::fcntl(fd, F_GETFD) != -1)
        return true;
    ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    return false;
#else
    Q_UNUSED(fd);
    return true;
#endif
}

}  // namespace

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
    // In order: a closed stream takes the lowest free number, its own.
    const bool inputOpen = KeepStandardStream(0);
    KeepStandardStream(1);
    KeepStandardStream(2);
#ifdef Q_OS_UNIX
    // A file size limit (ulimit -f) makes a write fail with a message rather
    // than kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    EndCleanlyOnSignals({SIGTERM, SIGHUP, SIGINT, SIGPIPE});
#endif

    // Taken as the system gives them, before Qt reads them: a file name need
    // not be text in the local encoding.
    const QStringList arguments = ArgumentsOf(argc, argv);
    const TCliArguments parsed = ParseCliArguments(arguments);
    // A compile's assembler is made ready while Qt starts.
    std::optional<TAssemblerImageAhead> assemblerAhead;
    if (parsed.Error.isEmpty() && parsed.Action == TCliArguments::TAction::Compile)
        assemblerAhead.emplace();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vendrel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VENDREL_DISPLAY_VERSION));

#ifdef Q_OS_WIN
    // --raw promises bytes: no line-end translation on the way out or in.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QFile input;
    QFile output;
    QFile errors;
    // Left closed when standard input was: reading it is then an error.
    if (inputOpen)
        input.open(fileno(stdin), QIODevice::ReadOnly);
    // Unbuffered: stderr lines must show while the assembler runs, and the two
    // streams must interleave as written.
    output.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered);
    errors.open(fileno(stderr), QIODevice::WriteOnly | QIODevice::Unbuffered);

    return RunCli(parsed, input, output, errors);
}
