#pragma once

// The listing of a code placed at a game address: an E code that copies the
// image there, then the memory writes that go with it (a hook's call):
//
//   Eaaaaaaa nnnnnnnn      copy n bytes to 0x0aaaaaaa
//   XXXXXXXX YYYYYYYY      the image, two words a line; the last line is
//   ...                    completed with 00000000
//   0aaaaaaa vvvvvvvv      a 32-bit write
//   1aaaaaaa 0000vvvv      a 16-bit write
//
// The size field is the image's own length in bytes: the engines copy n bytes
// and step over the lines that hold them, so the filler of the last line is
// never copied. Lines are joined by "\r\n" and the last has no line break, as
// in every listing.

#include <cstdint>
#include <span>
#include <string>

// One memory write of a code, 32 or 16 bits wide.
struct TMemoryWrite {
    std::uint32_t Address = 0;
    std::uint32_t Value = 0;
    unsigned Bits = 32;

    bool operator==(const TMemoryWrite&) const = default;
};

// `address` and the write addresses are below 0x10000000 (seven digits); a
// larger one, an image longer than the size field holds, or a write that is
// neither 32 nor 16 bits wide throws std::invalid_argument.
std::string BuildPlacedListing(std::span<const std::uint8_t> image, std::uint32_t address,
                               std::span<const TMemoryWrite> writes = {});
