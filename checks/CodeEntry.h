#pragma once

// The state in which an engine must enter a code: that of its first mapping
// symbol ($a or $t at offset 0 of .text). Read from the object for every
// compile, whether or not the code checks run, since the Nitro Hax header
// (C2000000 or C2000001) depends on it.

#include "listing/CodeListing.h"

#include <cstdint>

// ceThumb when the code at offset 0 of the object open as `objectFd` is Thumb code; ceArm for
// anything else, an object that cannot be read, and one whose code is longer
// than `maxCodeSize` bytes (which is not read).
TCodeEntry ReadCodeEntry(int objectFd, std::int64_t maxCodeSize);
