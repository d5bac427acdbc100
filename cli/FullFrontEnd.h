#pragma once

// Opens vendrel-cli's full front end (CliMain.h) and hands the run to it. The
// library is looked for beside the program (the build tree), then where the
// installation puts it; by its whole path, never through a search path.

// The front end's exit status; when it cannot be opened, the reason is on
// standard error and the status is 2.
int RunFullFrontEnd(int argc, char** argv, bool inputOpen);
