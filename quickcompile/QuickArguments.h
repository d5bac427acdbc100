#pragma once

// The command lines vendrel-cli's quick path may take: one file compiled in an
// engine's style, with no option but --style, --max-size, --raw and --strict,
// each given once. Everything else (standard input, several files, placed
// codes, disassembly, cheat files, help, every malformed line) is the full
// front end's, which also says what is wrong with a command line.

#include "listing/CodeListing.h"
#include "listing/InputLimits.h"

#include <cstdint>
#include <optional>
#include <string>

struct TQuickRequest {
    std::string File;  // as the system gave it
    TCodeStyle Style = csArdsStandard;
    std::int64_t MaxSize = kDefaultImageSizeLimit;
    bool Raw = false;
    bool Strict = false;
};

// The request `argv` (argv[0] the program's name) makes, when it is one of
// those; nothing otherwise.
std::optional<TQuickRequest> RecogniseQuickCompile(int argc, const char* const* argv);
