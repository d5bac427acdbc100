// vendrel-cli: the compile of Vendrel's window without the window, for
// scripts and terminals. Qt is loaded only for the runs that need it: the full
// front end (CliMain.h) is a library opened when the run is not one the quick
// path takes in whole.

#include "cli/FullFrontEnd.h"
#include "platform/CommandLineStart.h"

int main(int argc, char** argv)
{
    const bool inputOpen = KeepStandardStreams();
    SetUpCommandLineSignals();
    return RunFullFrontEnd(argc, argv, inputOpen);
}
