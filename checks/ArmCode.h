#pragma once

// The instructions of one code region, decoded with Capstone, with what the
// code checks ask of each.

#include "checks/ArmObject.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TArmInstruction {
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
    bool Thumb = false;
    bool Decoded = true;        // false: bytes Capstone does not know, skipped
    std::string Text;           // "movw r0, #0x1234"
    bool EndsCode = false;      // unconditional return or branch: control never falls through
    bool Padding = false;       // a no-op the assembler also uses to fill alignment gaps
    bool ZeroFill = false;      // all zero bytes: what .org, .space and .skip fill with
    bool BeyondArmV4t = false;  // an encoding the ARM7TDMI does not have (Thumb-2, BLX)
    // An instruction of the ARM7TDMI's own set by its kind. Anything else may
    // be a later architecture's and is worth asking the assembler about.
    bool ArmV4tKind = false;
    // An instruction the ARM946E-S (ARMv5TE) does not have: ARMv6 and later,
    // or a 32-bit Thumb-2 encoding.
    bool BeyondArmV5te = false;
    bool Cp15 = false;  // mcr, mrc, mcrr or mrrc on coprocessor 15
    std::uint32_t WrittenCoreRegisters = 0;  // bit n: rn is written
    std::uint32_t SavedRegisters = 0;        // bit n: rn pushed on the stack (push, stmdb sp!)
    std::uint32_t RestoredRegisters = 0;     // bit n: rn popped off the stack (pop, ldmia sp!)
    bool LoadsLiteral = false;               // ldr rd, [pc, #imm]
    std::uint64_t LiteralOffset = 0;         // the word it loads
};

// Decodes `region` of `code` (an ARM or Thumb region; a data region gives
// nothing).
std::vector<TArmInstruction> DecodeRegion(std::span<const std::uint8_t> code, const TCodeRegion& region);
