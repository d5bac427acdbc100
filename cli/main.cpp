// vendrel-cli: the compile of Vendrel's window without the window, for
// scripts and terminals. The plain compile of one file is done here without
// Qt (QuickCompile.h); every other run, and every compile that has more to
// say than its listing, goes to the full front end (CliMain.h), a library
// opened only then.

#include "cli/FullFrontEnd.h"
#include "platform/CommandLineStart.h"
#include "quickcompile/QuickArguments.h"
#include "quickcompile/QuickCompile.h"

#include <unistd.h>

int main(int argc, char** argv)
{
    const bool inputOpen = KeepStandardStreams();
    SetUpCommandLineSignals();
    if (const std::optional<TQuickRequest> request = RecogniseQuickCompile(argc, argv)) {
        if (const std::optional<int> status = RunQuickCompile(*request, STDOUT_FILENO))
            return *status;
    }
    return RunFullFrontEnd(argc, argv, inputOpen);
}
