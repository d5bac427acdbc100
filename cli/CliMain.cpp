#include "cli/CliMain.h"

#include "cli/CliArguments.h"
#include "cli/CliRunner.h"
#include "cli/LocalBytes.h"
#include "pipeline/CompilePipeline.h"
#include "platform/CommandLineStart.h"
#include "vendrel_version.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int VendrelCliMain(int argc, char** argv, bool inputOpen)
{
    // This library's own clean-up on a signal: the work directories and tools
    // it registers are its own.
    SetUpCommandLineSignals();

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
