#include "platform/ToolLimits.h"

#include <csignal>
#include <sys/resource.h>

namespace {

void Limit(int resource, quint64 value, quint64 hardValue)
{
    if (value == 0)
        return;
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(hardValue)};
    ::setrlimit(resource, &limit);
}

QString MiB(quint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'g', 6);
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

QString LimitThatEnded(const QString& tool, const TToolLimits& limits, std::optional<int> signal, const QString& printed)
{
    if (signal == SIGXCPU && limits.CpuSeconds != 0)
        return QStringLiteral("%1 was ended by its limit of %2 s of CPU time").arg(tool).arg(limits.CpuSeconds);
    if (signal == SIGXFSZ && limits.FileSizeBytes != 0)
        return QStringLiteral("%1 was ended by its limit of %2 MiB on the size of a file").arg(tool, MiB(limits.FileSizeBytes));
    // The GNU tools say so themselves when memory is refused.
    if (limits.AddressSpaceBytes != 0
        && (printed.contains(QLatin1String("out of memory")) || printed.contains(QLatin1String("memory exhausted"))))
        return QStringLiteral("%1 ran out of the %2 MiB of memory it may use").arg(tool, MiB(limits.AddressSpaceBytes));
    return QString();
}
