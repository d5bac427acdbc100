#include "pipeline/PlacedLink.h"

#include "checks/ArmObject.h"
#include "listing/PlacedListing.h"
#include "pipeline/AssemblerLines.h"
#include "placement/HookBranch.h"

#include <QFile>
#include <QRegularExpression>

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <span>
#include <vector>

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
        // Text that would close the error gate is not repeated.
        const QString replaced = QString::fromStdString(placement.Hook->Replaced);
        if (replaced.contains(QLatin1String("Error")))
            line += QStringLiteral(" (the instruction it replaces, which the code must run itself)");
        else if (!replaced.isEmpty())
            line += QStringLiteral(" (%1, which the code must run itself)").arg(replaced);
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

TInstructionSet EntryStateOf(int objectFd)
{
    const std::optional<TArmObject> object = ReadArmObject(objectFd, 0xFFFFFFFFu);
    if (!object)
        return TInstructionSet::Arm;
    for (const TCodeRegion& region : object->Regions)
        if (region.Start == 0 && region.End > 0)
            return region.Kind == TCodeRegion::rkThumb ? TInstructionSet::Thumb : TInstructionSet::Arm;
    return TInstructionSet::Arm;
}

std::optional<QByteArray> LinkedImage(int fd, qint64 maxSize)
{
    if (fd < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
    std::optional<QByteArray> image;
    std::size_t stringSection = 0;
    if (elf != nullptr && elf_kind(elf) == ELF_K_ELF && elf_getshdrstrndx(elf, &stringSection) == 0) {
        struct TLoaded {
            GElf_Addr Address = 0;
            Elf_Scn* Section = nullptr;
            GElf_Xword Size = 0;
        };
        std::vector<TLoaded> loaded;
        for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr; section = elf_nextscn(elf, section)) {
            GElf_Shdr header;
            if (gelf_getshdr(section, &header) == nullptr)
                continue;
            // objcopy -O binary writes the allocated sections that hold bytes.
            if ((header.sh_flags & SHF_ALLOC) == 0 || header.sh_type == SHT_NOBITS || header.sh_size == 0)
                continue;
            loaded.push_back({header.sh_addr, section, header.sh_size});
        }
        bool whole = true;
        QByteArray bytes;
        if (!loaded.empty()) {
            const auto [lowest, highest] = std::minmax_element(loaded.begin(), loaded.end(), [](const TLoaded& a, const TLoaded& b) {
                return a.Address < b.Address;
            });
            GElf_Addr end = 0;
            for (const TLoaded& section : loaded)
                end = std::max<GElf_Addr>(end, section.Address + section.Size);
            Q_UNUSED(highest);
            const GElf_Addr length = end - lowest->Address;
            if (static_cast<qint64>(length) > maxSize || length > 0x7FFFFFFFu) {
                whole = false;
            } else {
                bytes = QByteArray(static_cast<qsizetype>(length), '\0');
                for (const TLoaded& section : loaded) {
                    Elf_Data* data = elf_getdata(section.Section, nullptr);
                    if (data == nullptr || data->d_buf == nullptr || data->d_size != section.Size) {
                        whole = false;
                        break;
                    }
                    std::copy_n(static_cast<const char*>(data->d_buf), data->d_size,
                                bytes.data() + (section.Address - lowest->Address));
                }
            }
        }
        if (whole)
            image = std::move(bytes);
    }
    if (elf != nullptr)
        elf_end(elf);
    return image;
}
