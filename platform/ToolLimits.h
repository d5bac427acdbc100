#pragma once

// What a tool may take of the machine: address space, the size of any file
// it writes, and CPU time. A source can make the assembler grow without end
// (`.include "/dev/zero"`) or write gigabytes (`.space`), so every tool runs
// under these limits, set in its child before it starts. When one ends a
// tool, the compile says which.

#include <QString>
#include <QtGlobal>

#include <optional>

struct TToolLimits {
    quint64 AddressSpaceBytes = 1024ull * 1024 * 1024;
    quint64 FileSizeBytes = 512ull * 1024 * 1024;  // an image far over the size limit is still named by its size
    quint64 CpuSeconds = 120;  // generous: a large code takes the assembler about a second

    bool operator==(const TToolLimits&) const = default;
};

// Applies `limits` to the calling process (async-signal-safe: for the child
// between fork and exec). A limit of 0 is left as it is.
void ApplyToolLimits(const TToolLimits& limits);

// The sentence naming the limit that ended `tool` ("The assembler"), from the
// signal that ended it (nothing when it exited) and what it printed; empty
// when no limit did.
QString LimitThatEnded(const QString& tool, const TToolLimits& limits, std::optional<int> signal,
                       const QString& printed);
