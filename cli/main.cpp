// vendrel-cli: the compile of Vendrel's window without the window, for
// scripts and terminals.

#include "cli/CliArguments.h"
#include "cli/CliRunner.h"
#include "vendrel_version.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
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
    input.open(fileno(stdin), QIODevice::ReadOnly);
    // Unbuffered: stderr lines must show while the assembler runs, and the two
    // streams must interleave as written.
    output.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered);
    errors.open(fileno(stderr), QIODevice::WriteOnly | QIODevice::Unbuffered);

    return RunCli(ParseCliArguments(QCoreApplication::arguments().mid(1)), input, output, errors);
}
