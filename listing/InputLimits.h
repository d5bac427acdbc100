#pragma once

// Bounds on what the front ends take in.

#include <cstdint>

// The largest source or listing text read, in bytes: a text is held whole in
// memory, and a device such as /dev/zero never ends.
inline constexpr std::int64_t kMaxInputSize = std::int64_t(16) * 1024 * 1024;

// The largest code listed unless the user sets another limit: the cheat
// engines hold some tens of KiB.
inline constexpr std::int64_t kDefaultImageSizeLimit = std::int64_t(1024) * 1024;
