#include "platform/ToolLimits.h"

#include <sys/resource.h>

namespace {

void Limit(int resource, std::uint64_t value, std::uint64_t hardValue)
{
    if (value == 0)
        return;
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(hardValue)};
    ::setrlimit(resource, &limit);
}

}  // namespace

void ApplyToolLimits(const TToolLimits& limits)
{
    Limit(RLIMIT_AS, limits.AddressSpaceBytes, limits.AddressSpaceBytes);
    Limit(RLIMIT_FSIZE, limits.FileSizeBytes, limits.FileSizeBytes);
    // SIGXCPU at the soft limit names the cause; the hard limit a second
    // later kills a tool that ignores it.
    Limit(RLIMIT_CPU, limits.CpuSeconds, limits.CpuSeconds + 1);
}
