#pragma once

// What a tool may take of the machine: address space, the size of any file
// it writes, and CPU time. A source can make the assembler grow without end
// (`.include "/dev/zero"`) or write gigabytes (`.space`), so every tool runs
// under these limits, set in its child before it starts. When one ends a
// tool, the compile says which.

#include <cstdint>

struct TToolLimits {
    std::uint64_t AddressSpaceBytes = 1024ull * 1024 * 1024;
    std::uint64_t FileSizeBytes = 512ull * 1024 * 1024;  // an image far over the size limit is still named by its size
    std::uint64_t CpuSeconds = 120;  // generous: a large code takes the assembler about a second

    bool operator==(const TToolLimits&) const = default;
};

// `limits` with room in the file size limit for an image of up to
// `imageSizeLimit` bytes and the object around it (an unlimited size stays
// so). The same on every system.
inline TToolLimits WithRoomForImage(TToolLimits limits, std::int64_t imageSizeLimit)
{
    const std::uint64_t imageNeeds =
        2 * static_cast<std::uint64_t>(imageSizeLimit > 0 ? imageSizeLimit : 0) + 1024 * 1024;
    if (limits.FileSizeBytes != 0 && limits.FileSizeBytes < imageNeeds)
        limits.FileSizeBytes = imageNeeds;
    return limits;
}

// Applies `limits` to the calling process (async-signal-safe: for the child
// between fork and exec). A limit of 0 is left as it is.
void ApplyToolLimits(const TToolLimits& limits);

