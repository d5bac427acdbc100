#include "placement/Placement.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr std::string_view kMarker = "vendrel:";

// The E code and the write codes hold an address in seven hexadecimal digits.
constexpr std::uint32_t kCodeAddressLimit = 0x10000000;

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The text after "@ vendrel:" or "// vendrel:", or nothing for any other line.
std::optional<std::string_view> SettingsText(std::string_view line)
{
    line = Trimmed(line);
    if (line.starts_with('@'))
        line.remove_prefix(1);
    else if (line.starts_with("//"))
        line.remove_prefix(2);
    else
        return std::nullopt;
    line = Trimmed(line);
    if (line.size() < kMarker.size() || Lower(line.substr(0, kMarker.size())) != kMarker)
        return std::nullopt;
    return Trimmed(line.substr(kMarker.size()));
}

bool IsCommentOrBlank(std::string_view line)
{
    line = Trimmed(line);
    return line.empty() || line.starts_with('@') || line.starts_with("//");
}

// The next blank-separated word of `text`, taken off its front.
std::string_view NextWord(std::string_view& text)
{
    text = Trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

bool IsSymbolStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}

bool IsSymbolChar(char c)
{
    return IsSymbolStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// One line's settings into `settings`; the first thing wrong is returned.
std::optional<std::string> ReadLine(std::string_view text, TPlacementSettings& settings)
{
    const auto twice = [](std::string_view key) { return "`" + std::string(key) + "' is given twice"; };
    while (true) {
        const std::string key = Lower(NextWord(text));
        if (key.empty())
            return std::nullopt;
        if (key == "replaces") {
            const std::string_view replaced = Trimmed(text);
            if (replaced.empty())
                return std::string("`replaces' needs the game's instruction after it");
            if (settings.Replaced)
                return twice(key);
            settings.Replaced = std::string(replaced);
            return std::nullopt;
        }
        const std::string_view value = NextWord(text);
        if (key != "at" && key != "cpu" && key != "hook" && key != "thumb-hook" && key != "defsym")
            return "unknown setting `" + key + "' (at, cpu, hook, thumb-hook, defsym or replaces)";
        if (value.empty())
            return "`" + key + "' needs a value";
        if (key == "at" || key == "hook" || key == "thumb-hook") {
            const std::optional<std::uint32_t> address = ParseAddress(value);
            if (!address)
                return "`" + std::string(value) + "' is no address (write hexadecimal as 0x02300000)";
            if (key == "at") {
                if (settings.Address)
                    return twice(key);
                settings.Address = address;
            } else {
                if (settings.HookSite)
                    return std::string("only one hook is given per code");
                settings.HookSite = address;
                settings.HookState = key == "hook" ? TInstructionSet::Arm : TInstructionSet::Thumb;
            }
        } else if (key == "cpu") {
            const std::optional<TCpu> cpu = ParseCpu(value);
            if (!cpu)
                return "unknown CPU `" + std::string(value) + "' (arm9 or arm7)";
            if (settings.Cpu)
                return twice(key);
            settings.Cpu = cpu;
        } else {
            const std::optional<TDefinedSymbol> symbol = ParseDefinedSymbol(value);
            if (!symbol)
                return "`" + std::string(value) + "' is no NAME=VALUE (defsym game_func=0x0203A1BC)";
            settings.Symbols.push_back(*symbol);
        }
    }
}

}  // namespace

std::optional<std::uint32_t> ParseAddress(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        return std::nullopt;
    }
    if (text.empty() || text.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<TCpu> ParseCpu(std::string_view text)
{
    const std::string name = Lower(text);
    if (name == "arm9")
        return TCpu::Arm9;
    if (name == "arm7")
        return TCpu::Arm7;
    return std::nullopt;
}

std::optional<TDefinedSymbol> ParseDefinedSymbol(std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = text.substr(equals + 1);
    if (!IsSymbolStart(name.front()))
        return std::nullopt;
    for (const char c : name)
        if (!IsSymbolChar(c))
            return std::nullopt;
    if (!ParseAddress(value))
        return std::nullopt;
    return TDefinedSymbol{std::string(name), std::string(value)};
}

TSourceSettings ReadPlacementSettings(std::string_view source)
{
    TSourceSettings result;
    bool atTop = true;
    bool inBlockComment = false;  // inside /* ... */ at the top
    int lineNumber = 0;
    while (!source.empty() || lineNumber == 0) {
        ++lineNumber;
        const std::size_t end = source.find('\n');
        const std::string_view line = source.substr(0, end);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);

        // A block comment at the top is comment, whatever its lines hold.
        const std::string_view trimmed = Trimmed(line);
        if (atTop && (inBlockComment || trimmed.starts_with("/*"))) {
            const std::size_t close = trimmed.find("*/", inBlockComment ? 0 : 2);
            inBlockComment = close == std::string_view::npos;
            if (inBlockComment || IsCommentOrBlank(trimmed.substr(close + 2))) {
                if (source.empty())
                    break;
                continue;
            }
        }

        const std::optional<std::string_view> text = SettingsText(line);
        if (text && !atTop) {
            result.Errors.push_back({lineNumber, "placement settings belong at the top of the file, before the "
                                                 "first statement"});
        } else if (text) {
            if (std::optional<std::string> error = ReadLine(*text, result.Settings))
                result.Errors.push_back({lineNumber, *std::move(error)});
        } else if (!IsCommentOrBlank(line)) {
            atTop = false;
        }
        if (source.empty())
            break;
    }
    return result;
}

TPlacement ResolvePlacement(const TPlacementSettings& file, const TPlacementSettings& commandLine, std::string& error)
{
    error.clear();
    TPlacement placement;
    placement.Symbols = file.Symbols;
    placement.Symbols.insert(placement.Symbols.end(), commandLine.Symbols.begin(), commandLine.Symbols.end());

    const std::optional<std::uint32_t> address = commandLine.Address ? commandLine.Address : file.Address;
    const std::optional<TCpu> cpu = commandLine.Cpu ? commandLine.Cpu : file.Cpu;
    const TPlacementSettings& hookFrom = commandLine.HookSite ? commandLine : file;
    const std::optional<std::string>& replaced = commandLine.Replaced ? commandLine.Replaced : file.Replaced;

    if (!address) {
        if (cpu)
            error = "cpu needs a placement: at ADDRESS";
        else if (hookFrom.HookSite)
            error = "a hook needs a placement: at ADDRESS";
        else if (replaced)
            error = "replaces names the instruction of a hook, and none is given";
        return placement;
    }
    if (*address % 4 != 0) {
        error = "the code's address " + HexAddress(*address) + " is not a multiple of 4";
        return placement;
    }
    if (*address >= kCodeAddressLimit) {
        error = "the code's address " + HexAddress(*address) + " is beyond what a code can write (below 0x10000000)";
        return placement;
    }
    placement.Placed = true;
    placement.Address = *address;
    placement.Cpu = cpu.value_or(TCpu::Arm9);

    if (!hookFrom.HookSite) {
        if (replaced)
            error = "replaces names the instruction of a hook, and none is given";
        return placement;
    }
    THook hook;
    hook.Site = *hookFrom.HookSite;
    hook.State = hookFrom.HookState;
    hook.Replaced = replaced.value_or(std::string());
    const std::uint32_t alignment = hook.State == TInstructionSet::Arm ? 4 : 2;
    if (hook.Site % alignment != 0) {
        error = std::string(hook.State == TInstructionSet::Arm ? "the ARM" : "the Thumb") + " hook site "
                + HexAddress(hook.Site) + " is not a multiple of " + std::to_string(alignment);
        return placement;
    }
    if (hook.Site >= kCodeAddressLimit) {
        error = "the hook site " + HexAddress(hook.Site) + " is beyond what a code can write (below 0x10000000)";
        return placement;
    }
    placement.Hook = hook;
    return placement;
}

std::string HexAddress(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

const char* CpuName(TCpu cpu)
{
    return cpu == TCpu::Arm9 ? "ARM9" : "ARM7";
}
