#include "pipeline/PlacedLink.h"

#include "checks/ArmObject.h"
#include "listing/PlacedListing.h"
#include "pipeline/AssemblerLines.h"
#include "placement/HookBranch.h"

#include <QFile>
#include <QRegularExpression>

#include <span>

QStringList PlacedAssemblerOptions(const TPlacement& placement)
{
    QStringList options;
    if (placement.Placed) {
        options << (placement.Cpu == TCpu::Arm9 ? QStringLiteral("-mcpu=arm946e-s") : QStringLiteral("-mcpu=arm7tdmi"))
                << QStringLiteral("-g");
    }
    for (const TDefinedSymbol& symbol : placement.Symbols)
        options << QStringLiteral("--defsym") << QString::fromStdString(symbol.Name + "=" + symbol.Value);
    return options;
}

QStringList PlacedLinkerOptions(const TPlacement& placement)
{
    // On the ARM9 a call between ARM and Thumb code is one blx, not a veneer.
    if (placement.Cpu == TCpu::Arm9)
        return {QStringLiteral("--use-blx")};
    return {};
}

QByteArray LinkerScript(std::uint32_t address)
{
    return QStringLiteral("SECTIONS\n"
                          "{\n"
                          "  . = 0x%1;\n"
                          "  .text : { *(.text .text.*) *(.rodata .rodata.*) *(.data .data.*) *(.bss .bss.*) *(COMMON) }\n"
                          "}\n")
        .arg(address, 8, 16, QLatin1Char('0'))
        .toLatin1();
}

QStringList LinkerLinesInAssemblerForm(const QStringList& lines, const QString& workDirectory)
{
    // "/tmp/vendrel-x/src.s:9: undefined reference to `f'", or with the
    // section offset: "src.s:9:(.text+0x4): relocation truncated to fit: ..."
    static const QRegularExpression placed(QStringLiteral("^(.+?):(\\d+):(?:\\([^)]*\\):)? (.*)$"));
    static const QRegularExpression inFunction(QStringLiteral(": in function `[^']*':$"));
    const QString prefix = workDirectory.endsWith(QLatin1Char('/')) ? workDirectory : workDirectory + QLatin1Char('/');
    QStringList converted;
    for (const QString& line : lines) {
        if (inFunction.match(line).hasMatch())
            continue;
        const QRegularExpressionMatch match = placed.match(line);
        if (!match.hasMatch()) {
            converted.append(line);
            continue;
        }
        QString file = match.captured(1);
        if (file.startsWith(prefix))
            file = file.mid(prefix.size());
        const QString message = match.captured(3);
        const bool warning = message.startsWith(QLatin1String("warning:"));
        converted.append(QStringLiteral("%1:%2: %3%4").arg(file, match.captured(2),
                                                           warning ? QString() : QStringLiteral("Error: "), message));
    }
    return converted;
}

QString PlacementLine(const TPlacement& placement)
{
    QString line = QStringLiteral("Placed at %1 on the %2")
                       .arg(QString::fromStdString(HexAddress(placement.Address)), QLatin1String(CpuName(placement.Cpu)));
    if (placement.Hook) {
        line += QStringLiteral(", called from the %1 instruction at %2")
                    .arg(placement.Hook->State == TInstructionSet::Arm ? QStringLiteral("ARM") : QStringLiteral("Thumb"),
                         QString::fromStdString(HexAddress(placement.Hook->Site)));
        if (!placement.Hook->Replaced.empty())
            line += QStringLiteral(" (%1, which the code must run itself)")
                        .arg(QString::fromStdString(placement.Hook->Replaced));
    }
    line += QStringLiteral(": an E code%1; the code styles do not apply to it.")
                .arg(placement.Hook ? QStringLiteral(" and the hook's write") : QString());
    return line;
}

QString SettingErrorLine(int userLine, const std::string& text)
{
    if (userLine <= 0)
        return QStringLiteral("src.s: Error: %1").arg(QString::fromStdString(text));
    return QStringLiteral("src.s:%1: Error: %2").arg(userLine + kWrapperHeadLines).arg(QString::fromStdString(text));
}

std::optional<QString> PlacedListing(const QByteArray& image, const TPlacement& placement,
                                     TInstructionSet entryState, QString& error)
{
    std::vector<TMemoryWrite> writes;
    if (placement.Hook) {
        const THookCall call = MakeHookCall(*placement.Hook, placement.Address, entryState, placement.Cpu);
        if (!call.Error.empty()) {
            error = QString::fromStdString(call.Error);
            return std::nullopt;
        }
        writes = call.Writes;
    }
    const std::string listing = BuildPlacedListing(
        std::span(reinterpret_cast<const std::uint8_t*>(image.constData()), static_cast<std::size_t>(image.size())),
        placement.Address, writes);
    return QString::fromLatin1(listing.data(), static_cast<qsizetype>(listing.size()));
}

TInstructionSet EntryStateOf(const QString& objectPath)
{
    const std::optional<TArmObject> object = ReadArmObject(QFile::encodeName(objectPath).toStdString(), 0xFFFFFFFFu);
    if (!object)
        return TInstructionSet::Arm;
    for (const TCodeRegion& region : object->Regions)
        if (region.Start == 0 && region.End > 0)
            return region.Kind == TCodeRegion::rkThumb ? TInstructionSet::Thumb : TInstructionSet::Arm;
    return TInstructionSet::Arm;
}
