#pragma once

// A code listing back to assembly: the core of "--disassemble" and of "Paste
// Code as Assembly". Text → ReadCodeListing → image → DisassembleImage →
// assembly headed by a comment naming the style found.

#include "disasm/CodeListingReader.h"

#include <string>
#include <string_view>

struct TDisassembly {
    bool Ok = false;
    TListingKind Kind = TListingKind::Bare;
    TCodeStyle Style = csArdsStandard;
    std::string Assembly;  // lines joined by "\n", ending in one
    TListingError Error;   // when not Ok
};

TDisassembly DisassembleListing(std::string_view text);
