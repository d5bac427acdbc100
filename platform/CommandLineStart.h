#pragma once

// What a command-line program sets up before anything else, and where it was
// started from.

#include <string>

// Each standard stream closed at the start gets the null device in its place,
// so that no file opened later takes its number and is mistaken for it (or
// handed to a tool as its input). Standard output gets it for reading only: a
// listing written there must fail as a write error, not vanish. Returns
// whether standard input was open. Call it first, before anything opens a
// file.
bool KeepStandardStreams();

// A write over the file size limit (ulimit -f) fails with an error instead of
// killing the program, and the signals that end a program from a terminal or
// a pipe end it cleanly (ExitCleanup.h).
void SetUpCommandLineSignals();

// The folder that holds the running program's file, as the system names it;
// empty when the system does not tell.
std::string ProgramFolder();
