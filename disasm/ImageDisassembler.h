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
#include <span>
#include <string>
#include <string_view>

// `thumbEntry`: the code starts in Thumb state. Lines are joined by "\n"; the
// text ends in a line break. `heading` (whole lines, such as a comment) comes
// first.
std::string DisassembleImage(std::span<const std::uint8_t> image, bool thumbEntry, std::string_view heading = {});
