#pragma once

// Reads a code as people post it back into its lines and assembly blocks:
//
//   text ──lines (CR, LF or CR LF; a byte-order mark; tabs; any case)──▶
//        text lines (titles, game IDs, .mch CAT/CODE lines, [...], XML tags)
//        and code lines ("0x" prefixes, 16 digits in one, all words on one
//        line, on/off, end-of-line comments after //, ;, # or @)
//   code lines ──▶ assembly blocks: the engine-run block of the three styles
//        with an address, the Nitro Hax C200000x block and the E-type block
//        (Eaaaaaaa nnnnnnnn: n bytes copied to 0x0aaaaaaa); every other code
//        line is an Action Replay line of its own.
//
// A listing without any block is read as bare code lines (every word is
// code), but for an Action Replay code (one with an end-if, end-of-loop or
// end-code line), which has no block at all.
// A line that looks like a code line and is none stops the read, naming it.
// Numbers are read with range checks; no input throws.

#include "listing/CodeListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TListingKind {
    Styled,     // one of the four styles; see TListingBlock::Style
    ThumbEntry, // Nitro Hax with "C2000001": the code starts in Thumb state
    Bare,       // code lines with no header: every word is code
    Copy,       // an E-type block: its bytes are copied to TListingBlock::Address
};

struct TListingBlock {
    TListingKind Kind = TListingKind::Bare;
    TCodeStyle Style = csArdsStandard;  // Nitro Hax for ThumbEntry; meaningless for Bare and Copy
    std::uint32_t Address = 0;          // Copy: where the engine puts the bytes
    std::vector<std::uint8_t> Image;
    int FirstLine = 1;  // 1-based lines of the text the block stands on
    int LastLine = 1;
};

// One code line ("XXXXXXXX YYYYYYYY") or one line of text, in the order of the
// text. A line holding several code lines gives one item per pair of words.
struct TListingItem {
    int Line = 1;
    bool IsCode = false;
    std::uint32_t Left = 0;  // code lines
    std::uint32_t Right = 0;
    // A text line as written, trimmed (empty for a blank line); for a code
    // line, the comment after it, if any.
    std::string Text;
    int Block = -1;  // the index of the assembly block a code line belongs to
};

struct TCodeListing {
    std::vector<TListingItem> Items;
    std::vector<TListingBlock> Blocks;
};

struct TListingError {
    int Line = 1;  // 1-based line of the text that is wrong
    std::string Message;
};

struct TListingReadResult {
    std::optional<TCodeListing> Listing;  // set exactly when Error is not
    TListingError Error;
};

TListingReadResult ReadCodeListing(std::string_view text);

// "ARDS Standard", "Nitro Hax (Thumb)", "bare code lines", "E-type" ...
std::string ListingKindName(const TListingBlock& block);
