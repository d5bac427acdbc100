#pragma once

// Turns an assembled image (the raw bytes objcopy wrote) into the code lines a
// cheat engine takes: "XXXXXXXX YYYYYYYY" lines joined by "\r\n", wrapped in the
// header and trailer of the chosen engine. The last line never ends in a line
// break. Pure and allocation-exact: the result is sized once to its final length.

#include <cstdint>
#include <span>
#include <string>

// In the order of the style buttons on screen, top to bottom.
enum TCodeStyle { csArdsStandard, csAnimalCrossing, csTrainerToolkit, csNitroHax };

// The state the code's first instruction is in. Nitro Hax has a Thumb form of
// its code type (header C2000001); the other engines always enter in ARM state.
enum TCodeEntry { ceArm, ceThumb };

// Listing length in characters: 19·L + 55 for the styles with an address and
// 19·L + 17 for Nitro Hax, where L = ceil(ceil(n / 4) / 2) data lines.
std::uint64_t CodeListingLength(std::uint64_t imageSize, TCodeStyle style);

// The image size must fit the eight-digit size field (it is always below 2^31
// for images objcopy makes); a larger one throws std::length_error rather than
// print a cut-short size.
std::string BuildCodeListing(std::span<const std::uint8_t> image, TCodeStyle style);

// The same listing for a code whose first instruction is in `entry` state:
// only the Nitro Hax header differs ("C2000001" for a Thumb entry).
std::string BuildCodeListing(std::span<const std::uint8_t> image, TCodeStyle style, TCodeEntry entry);
