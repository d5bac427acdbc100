#pragma once

// A code as people post it back to assembly: the core of "--disassemble" and
// of "Paste Code as Assembly".
//
//   text ──ReadCodeListing──▶ lines and assembly blocks
//        ──DisassembleImage per block (E-type blocks at their address, entered
//          where a write code's bl/blx hooks into them)──▶ assembly
//
// Every line that is no part of a block stays, in place, as a comment: text
// as written, an Action Replay line with what it does. Compiling the text
// gives the bytes of its blocks, one after the other. Nothing throws: every
// failure is an error naming a line.

#include "disasm/CodeListingReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The longest text a front end hands to DisassembleListing at once, in
// characters: some hundred times the listing of the largest code an engine
// holds, and read in a fraction of a second.
inline constexpr std::size_t kListingTextLimit = 2 * 1024 * 1024;

struct TDisassemblyOptions {
    bool Thumb = false;  // bare code lines and E-type blocks start in Thumb state
};

struct TDisassembly {
    bool Ok = false;
    // Of the first block with a style (the window selects it), else of the first block.
    TListingKind Kind = TListingKind::Bare;
    TCodeStyle Style = csArdsStandard;
    int Blocks = 0;        // assembly blocks found
    std::string Assembly;  // lines joined by "\n", ending in one
    TListingError Error;   // when not Ok
};

TDisassembly DisassembleListing(std::string_view text, const TDisassemblyOptions& options = {});

// The bytes of one code (as a compile makes them) back to assembly, headed
// like a bare listing; options.Thumb: the code starts in Thumb state.
TDisassembly DisassembleCodeImage(std::span<const std::uint8_t> image, const TDisassemblyOptions& options = {});
