#pragma once

// The code checks of one compile, on the pipeline's side. The check-only
// assembly for the ARM7TDMI starts beside the compile's own assembly; when the
// compile has its object, Finish waits for it, runs the checks (checks/) and
// gives their lines in the assembler's form for Errors. Every assembly here is
// the compile's own call to its staged assembler, with other options and
// another object file; none comes from PATH.

#include "listing/CodeListing.h"
#include "pipeline/CommandLine.h"

#include <QProcess>
#include <QString>
#include <QStringList>

struct TCodeCheckResult {
    QStringList Lines;         // "src.s:N: warning: ..."
    TCodeEntry Entry = ceArm;  // the state the code starts in
};

class TCodeCheckRun {
public:
    // `assembly` is the compile's assembler call ("-o s.o src.s" among its
    // arguments); it runs in `workDirectory`.
    TCodeCheckRun(TProgramCall assembly, QString workDirectory);
    // A check-only assembly still running is killed; the checks' files go.
    ~TCodeCheckRun();
    TCodeCheckRun(const TCodeCheckRun&) = delete;
    TCodeCheckRun& operator=(const TCodeCheckRun&) = delete;

    // Waits for the check-only assembly, dispatching events, and checks the
    // compile's object `objectFile` for the code style `style`.
    TCodeCheckResult Finish(const QString& objectFile, TCodeStyle style);

private:
    // The compile's call with `options` put first and its object sent to `objectFile`.
    void Start(QProcess& process, const QStringList& options, const QString& objectFile) const;
    static void WaitFor(QProcess& process);

    TProgramCall m_assembly;
    QString m_workDirectory;
    QProcess m_arm7;
};
