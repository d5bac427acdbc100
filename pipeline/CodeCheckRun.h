#pragma once

// The code checks of one compile, on the pipeline's side: runs the checks
// (checks/) on the compile's object and gives their lines in the assembler's
// form for Errors. The assemblies the checks may ask for (for the ARM7TDMI,
// with line information) are the compile's own call to its staged assembler
// with other options and another object file; none comes from PATH.

#include "listing/CodeListing.h"
#include "pipeline/CommandLine.h"

#include <QString>
#include <QStringList>

struct TCodeCheckResult {
    QStringList Lines;         // "src.s:N: warning: ..."
    TCodeEntry Entry = ceArm;  // the state the code starts in
};

// `assembly` is the compile's assembler call ("-o s.o src.s" among its
// arguments), run in `workDirectory`; `objectFile` is the object it made.
// Events are dispatched while an assembly runs. The checks' own files are
// removed again.
TCodeCheckResult RunCodeChecks(const TProgramCall& assembly, const QString& workDirectory, const QString& objectFile,
                               TCodeStyle style);
