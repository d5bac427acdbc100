#pragma once

// What the code checks read from an assembled ARM object (ELF, relocatable):
// the bytes of .text, where instructions and data lie in it, and the
// relocations that no linker will ever apply.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A stretch of .text between mapping symbols: $a (ARM code), $t (Thumb code)
// or $d (data).
struct TCodeRegion {
    enum TKind { rkArm, rkThumb, rkData };
    TKind Kind = rkArm;
    std::uint64_t Start = 0;
    std::uint64_t End = 0;  // one past the last byte
};

struct TObjectRelocation {
    std::uint64_t Offset = 0;  // in .text
    std::uint32_t Type = 0;    // R_ARM_*
    std::string Symbol;        // the symbol's name; for a section symbol, the section's
    bool Undefined = false;
    bool Absolute = false;     // defined as a fixed number (a branch to an address)
    bool SectionSymbol = false;
    std::uint64_t SymbolValue = 0;
};

struct TArmObject {
    std::vector<std::uint8_t> Code;          // .text
    std::vector<TCodeRegion> Regions;        // in address order, covering every mapped byte
    std::vector<TObjectRelocation> Relocations;  // against .text, in offset order
};

// Reads the object open as `fd` (which stays open); nothing when it is no
// readable ELF object, or when its code is longer than `maxCodeSize` bytes
// (it is not read then).
std::optional<TArmObject> ReadArmObject(int fd, std::uint64_t maxCodeSize);
