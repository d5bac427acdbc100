#include "pipeline/LimitMessages.h"

#include <csignal>

namespace {

QString MiB(std::uint64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'g', 6);
}

}  // namespace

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
