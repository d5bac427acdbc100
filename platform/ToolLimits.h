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

// Applies `limits` to the calling process (async-signal-safe: for the child
// between fork and exec). A limit of 0 is left as it is.
void ApplyToolLimits(const TToolLimits& limits);

