#pragma once

// The whole of vendrel-cli on Qt: every command, and every compile the quick
// path leaves to it. Built as a library of its own that the program opens only
// when it needs it (FullFrontEnd.h), so that a plain compile never loads Qt.

// The name the program looks the entry up by.
#define VENDREL_CLI_MAIN_NAME "VendrelCliMain"

// `inputOpen`: whether standard input was open when the program started
// (KeepStandardStreams). Returns the exit status.
extern "C" __attribute__((visibility("default"))) int VendrelCliMain(int argc, char** argv, bool inputOpen);
