#pragma once

// Which instructions that Capstone decodes the embedded assembler encodes back
// to the very same bytes. Capstone decodes some words whose should-be-zero or
// should-be-one bits are set otherwise, forms the assembler refuses (pc as a
// base with write-back, say), forms it only warns about (MUL with Rd = Rm,
// SWP), and instructions of later architectures the DS lacks; each of those is
// left to a data directive. The rules read raw encoding fields only to check
// them; the decoding is Capstone's. The tests prove the rules by compiling
// what they let through, for real codes and for random images.

#include <cstdint>

// False for ARM-state words that no rule below lets through, so that Capstone
// need not read them: the unconditional space but BLX, coprocessor loads and
// stores, the media instructions and the undefined space.
bool ArmWordMayReassemble(std::uint32_t word);

// An ARM-state word Capstone decoded as instruction `id` (an arm_insn).
bool ArmWordReassembles(unsigned id, std::uint32_t word);

// The size of the Thumb instruction that starts with halfword `first`: 2, 4
// for a BL or BLX pair, or 0 where only a data directive will do (Thumb-2
// prefixes). Capstone never sees those, nor IT, whose state it would carry on.
unsigned ThumbCodeSize(std::uint16_t first, std::uint16_t second, bool secondPresent);

// A 16-bit Thumb instruction, or a 32-bit BL/BLX pair (first halfword in the
// high half of `code`).
bool ThumbCodeReassembles(unsigned id, std::uint32_t code, unsigned size);
