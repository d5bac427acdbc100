#pragma once

// The image that `objcopy -O binary` would make of an assembled object: its
// size, read from the section headers alone (a compile refuses an image over
// its limit before objcopy writes a byte of it), and, where the image is
// plainly one section's bytes, the image itself, so that no objcopy runs.

#include <cstdint>
#include <optional>
#include <vector>

// From the lowest start to the highest end of the object's loaded sections
// (allocated, with contents; all at their addresses, as objcopy places them).
// Nothing when `fd` holds no readable ELF object. Reads no section's contents.
std::optional<std::uint64_t> BinaryImageSize(int fd);

// The image objcopy -O binary makes of the relocatable 32-bit little-endian ARM
// object in `fd`, when it is exactly the contents of the object's one loaded
// section (allocated, with contents, not empty; of the usual kind, at address
// 0), or empty when no section is loaded. Nothing, so that objcopy must be
// asked, for any other object: several loaded sections, which objcopy lays
// over each other at address 0; a loaded section of another kind; an image
// longer than `maxSize` bytes; a file that cannot be read.
std::optional<std::vector<std::uint8_t>> ReadBinaryImage(int fd, std::uint64_t maxSize);
