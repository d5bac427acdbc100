#pragma once

// Turns an image (the bytes a compile makes) into assembler text that Vendrel
// compiles back to the very same bytes:
//
//   image ──Capstone──▶ items (instruction or data, ARM or Thumb)
//         ──rules (InstructionRules.h)──▶ data directive where reassembly could differ
//         ──labels, literal pools, .arm/.thumb──▶ text
//
// The text is made to stand between the compile's fixed head (ARM state,
// offset 0) and its tail (a literal pool), and to raise no assembler message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TImageEntry {
    std::uint32_t Offset = 0;
    bool Thumb = false;
    std::string Comment;  // one line, without the "@ "
};

struct TImageDisassemblyOptions {
    bool ThumbEntry = false;  // the code starts in Thumb state
    std::string_view Heading;  // whole lines, such as a comment, put first
    // Where the bytes run (an E-type block): branches that leave the image
    // show their absolute target.
    std::optional<std::uint32_t> Address;
    // Where decoding starts instead of offset 0, each in its state; the
    // bytes before the first are data unless the code reaches them.
    std::vector<TImageEntry> Entries;
    // Put before every label and symbol, so that several blocks can stand
    // in one text: "b2_" gives "b2_sub_1".
    std::string LabelPrefix;
    int Block = 1;  // the block's number, for the symbol of its address
    // Put kUnpaddedSectionLine where the image needs it; false where the
    // caller puts it once before several images.
    bool PlaceUnpaddedSection = true;
};

// The assembler pads a code section to a whole word (ARM code) or halfword
// (Thumb code); an image of another size that holds code is kept exact in a
// section of its own that holds no code: this line, before its bytes.
inline constexpr std::string_view kUnpaddedSectionLine =
    ".section .unpadded, \"a\"  @ not a code section: the assembler adds no padding after the last byte\n";

struct TImageText {
    std::string Text;
    bool NeedsUnpaddedSection = false;
};

// `thumbEntry`: the code starts in Thumb state. Lines are joined by "\n"; the
// text ends in a line break. `heading` (whole lines, such as a comment) comes
// first.
std::string DisassembleImage(std::span<const std::uint8_t> image, bool thumbEntry, std::string_view heading = {});
std::string DisassembleImage(std::span<const std::uint8_t> image, const TImageDisassemblyOptions& options);
TImageText DisassembleImageText(std::span<const std::uint8_t> image, const TImageDisassemblyOptions& options);
// The same text appended to `out`; true where the image needs kUnpaddedSectionLine.
bool AppendImageDisassembly(std::string& out, std::span<const std::uint8_t> image,
                            const TImageDisassemblyOptions& options);
