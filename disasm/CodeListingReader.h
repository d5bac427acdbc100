#pragma once

// Reads the text of a code listing back into the image it was made from: the
// header and trailer tell the style, the size field the exact byte count.
// Accepts "\r\n" or "\n" line ends, blank lines, blanks around and between the
// two words of a line, and hexadecimal digits in either case.

#include "listing/CodeListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TListingKind {
    Styled,     // one of the four styles; see TListingCode::Style
    ThumbEntry, // Nitro Hax with "C2000001": the code starts in Thumb state
    Bare,       // code lines with no header: every word is code
};

struct TListingCode {
    TListingKind Kind = TListingKind::Bare;
    TCodeStyle Style = csArdsStandard;  // Nitro Hax for ThumbEntry; meaningless for Bare
    std::vector<std::uint8_t> Image;
};

struct TListingError {
    int Line = 1;  // 1-based line of the text that is wrong
    std::string Message;
};

struct TListingReadResult {
    std::optional<TListingCode> Code;  // set exactly when Error is not
    TListingError Error;
};

TListingReadResult ReadCodeListing(std::string_view text);

// "ARDS Standard", "Nitro Hax (Thumb)", "bare code lines" ...
std::string ListingKindName(const TListingCode& code);
