#include "disasm/ListingDisassembler.h"

#include "disasm/ImageDisassembler.h"

TDisassembly DisassembleListing(std::string_view text)
{
    TListingReadResult read = ReadCodeListing(text);
    TDisassembly result;
    if (!read.Code) {
        result.Error = std::move(read.Error);
        return result;
    }
    const TListingCode& code = *read.Code;
    result.Ok = true;
    result.Kind = code.Kind;
    result.Style = code.Style;
    const std::string kind = ListingKindName(code) + (code.Kind == TListingKind::Bare ? "" : " code");
    const std::string heading = "@ " + kind + ", " + std::to_string(code.Image.size()) + " bytes\n";
    result.Assembly = DisassembleImage(code.Image, code.Kind == TListingKind::ThumbEntry, heading);
    return result;
}
