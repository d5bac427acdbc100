#pragma once

// The size of the image that `objcopy -O binary` would make of an assembled
// object, read from its section headers alone: a compile refuses an image
// over its limit before objcopy writes a byte of it.

#include <cstdint>
#include <optional>

// From the lowest start to the highest end of the object's loaded sections
// (allocated, with contents; all at their addresses, as objcopy places them).
// Nothing when `fd` holds no readable ELF object. Reads no section's contents.
std::optional<std::uint64_t> BinaryImageSize(int fd);
