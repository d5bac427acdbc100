#pragma once

// The code checks of one compile, on the pipeline's side: runs the checks
// (checks/) on the compile's object and gives their lines in the assembler's
// form for Errors. The compile's assembler ran with line information (-g) and
// wrote the files it read (--MD) for them. The assemblies the checks may ask
// for (for the ARM7TDMI, on a source of the checks' own; a listing, only when
// the compile read no file but src.s) are run by the pipeline with the
// compile's own assembler: never a program from PATH, and never on the
// user's files a second time.

#include "checks/CodeChecks.h"
#include "listing/CodeListing.h"

#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>

class TLineSink;
class TWorkDirectory;

struct TCodeCheckResult {
    QStringList Lines;         // "src.s:N: warning: ...", for the style asked for
    TCodeEntry Entry = ceArm;  // the state the code starts in
    // With `everyStyle`, the lines for each style (indexed by TCodeStyle), so
    // that another style gets its own findings without a new assembly.
    std::array<QStringList, 4> LinesByStyle;
};

// Runs the compile's assembler with `arguments` in the work directory, its
// messages to `output` (thrown away when null; `outputCut` set when more came
// than is kept); returns its exit code.
using TAssemblerRun = std::function<quint32(const QStringList& arguments, TLineSink* output, bool* outputCut)>;

// What the compile's assembler is given besides its own arguments when the
// checks run: line information, and the list of the files it read.
QStringList CodeCheckAssemblerOptions();

// `assemblerArguments` are the compile's ("-o s.o src.s" among them);
// `objectFile` is the object they made in `work`. Every file the checks make,
// read or remove is one of the work files, reached through the directory's
// descriptor. A code longer than `maxCodeSize` bytes is not checked. The
// checks' own files are removed again.
TCodeCheckResult RunCodeChecks(const QStringList& assemblerArguments, const TAssemblerRun& assemble,
                               const TWorkDirectory& work, const char* objectFile, TCodeStyle style,
                               qint64 maxCodeSize, const TCodeTarget& target = TCodeTarget(),
                               bool everyStyle = false);
