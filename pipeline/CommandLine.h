#pragma once

#include <QString>
#include <QStringList>

// A command line taken apart for starting it without a shell: the program, as
// an absolute path, and its arguments.
struct TProgramCall {
    QString Program;
    QStringList Arguments;
};

// Splits `commandLine` at blanks (double quotes keep blanks inside one part).
// A program named without a path, or with a relative one, is taken from
// `workingDirectory` (the current directory when that is empty), never from
// PATH: the work files are staged there. Returns an empty Program when the
// line names no program.
TProgramCall ResolveCommandLine(const QString& commandLine, const QString& workingDirectory);

// The directory a program started with `workingDirectory` runs in.
QString EffectiveWorkingDirectory(const QString& workingDirectory);

// The command line that ResolveCommandLine splits back into `program` and
// `arguments`, whatever blanks or double quotes they hold.
QString JoinCommandLine(const QString& program, const QStringList& arguments);
