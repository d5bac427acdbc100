#include "disasm/CodeListingReader.h"

#include <array>
#include <cstdio>

namespace {

struct TCodeLine {
    int Number = 0;  // 1-based line of the text
    std::uint32_t Left = 0;
    std::uint32_t Right = 0;
};

constexpr std::array<std::pair<std::uint32_t, TCodeStyle>, 3> kStyleAddresses{{
    {0x023FE074u, csArdsStandard},
    {0x023FF090u, csAnimalCrossing},
    {0x088002A4u, csTrainerToolkit},
}};

constexpr std::uint32_t kArdsHeaderWord = 0x012FFF11u;
constexpr std::uint32_t kArdsSizeWord = 0xE0000000u;
constexpr std::uint32_t kArdsTrailerWord = 0xE3520003u;
constexpr std::uint32_t kNitroHaxArm = 0xC2000000u;
constexpr std::uint32_t kNitroHaxThumb = 0xC2000001u;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

std::optional<std::uint32_t> HexWord(std::string_view digits)
{
    if (digits.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = std::uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = std::uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = std::uint32_t(c - 'a' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

std::optional<TCodeLine> ParseCodeLine(std::string_view line, int number)
{
    std::size_t split = 0;
    while (split < line.size() && !IsBlank(line[split]))
        ++split;
    const std::optional<std::uint32_t> left = HexWord(line.substr(0, split));
    const std::optional<std::uint32_t> right = HexWord(Trimmed(line.substr(split)));
    if (!left || !right)
        return std::nullopt;
    return TCodeLine{number, *left, *right};
}

std::string Hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

TListingReadResult Failure(int line, std::string message)
{
    return {std::nullopt, {line, std::move(message)}};
}

// The bytes of `lines` in listing order, cut to `size`.
std::vector<std::uint8_t> ImageOf(const std::vector<TCodeLine>& lines, std::size_t first, std::size_t count,
                                  std::size_t size)
{
    std::vector<std::uint8_t> image;
    image.reserve(count * 8);
    for (std::size_t i = first; i < first + count; ++i)
        for (const std::uint32_t word : {lines[i].Left, lines[i].Right})
            for (int shift = 0; shift < 32; shift += 8)
                image.push_back(std::uint8_t(word >> shift));
    image.resize(size);
    return image;
}

std::uint64_t DataLinesFor(std::uint64_t size)
{
    const std::uint64_t words = size / 4 + (size % 4 != 0);
    return words / 2 + words % 2;
}

}  // namespace

TListingReadResult ReadCodeListing(std::string_view text)
{
    std::vector<TCodeLine> lines;
    lines.reserve(text.size() / 18 + 1);  // a code line takes 18 or 19 characters
    int number = 0;
    int lastNumber = 1;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        ++number;
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        const std::optional<TCodeLine> codeLine = ParseCodeLine(line, number);
        if (!codeLine)
            return Failure(number, "not a code line (two groups of eight hexadecimal digits)");
        lines.push_back(*codeLine);
        lastNumber = number;
    }
    if (lines.empty())
        return Failure(1, "no code lines");

    TListingCode code;
    const TCodeLine& first = lines.front();

    if (first.Left == kNitroHaxArm || first.Left == kNitroHaxThumb) {
        code.Kind = first.Left == kNitroHaxThumb ? TListingKind::ThumbEntry : TListingKind::Styled;
        code.Style = csNitroHax;
        const std::uint64_t needed = DataLinesFor(first.Right);
        const std::size_t present = lines.size() - 1;
        if (needed > present)
            return Failure(first.Number, "the size " + Hex8(first.Right) + " is larger than the "
                                             + std::to_string(present * 8) + " bytes of the code lines");
        if (needed < present)
            return Failure(lines[std::size_t(needed) + 1].Number,
                           "a line past the " + std::to_string(first.Right) + " bytes the size field gives");
        code.Image = ImageOf(lines, 1, present, first.Right);
        return {std::move(code), {}};
    }

    for (const auto& [address, style] : kStyleAddresses) {
        if (first.Left != address)
            continue;
        if (first.Right != kArdsHeaderWord)
            return Failure(first.Number, "expected " + Hex8(address) + " " + Hex8(kArdsHeaderWord));
        if (lines.size() < 2 || lines[1].Left != kArdsSizeWord)
            return Failure(lines.size() < 2 ? lastNumber + 1 : lines[1].Number,
                           "expected " + Hex8(kArdsSizeWord) + " and the size in bytes");
        const std::uint32_t size = lines[1].Right;
        const std::uint64_t needed = DataLinesFor(size);
        // Header, size line, the data lines the size asks for, trailer. Data
        // may hold the trailer's words; only the line after them closes.
        const auto isTrailer = [&](const TCodeLine& line) {
            return line.Left == address && line.Right == kArdsTrailerWord;
        };
        const std::string trailerText = Hex8(address) + " " + Hex8(kArdsTrailerWord);
        if (lines.size() < needed + 3) {
            const std::size_t present = lines.size() - 2 - (isTrailer(lines.back()) ? 1 : 0);
            if (present < needed)
                return Failure(lines[1].Number, "the size " + Hex8(size) + " is larger than the "
                                                    + std::to_string(present * 8) + " bytes of the code lines");
            return Failure(lastNumber + 1, "missing the last line " + trailerText);
        }
        const std::size_t trailer = std::size_t(needed) + 2;
        if (!isTrailer(lines[trailer]))
            return Failure(lines[trailer].Number,
                           "expected the last line " + trailerText + " after " + std::to_string(size) + " bytes");
        if (trailer + 1 < lines.size())
            return Failure(lines[trailer + 1].Number, "a line after the end of the code");
        code.Kind = TListingKind::Styled;
        code.Style = style;
        code.Image = ImageOf(lines, 2, needed, size);
        return {std::move(code), {}};
    }

    code.Kind = TListingKind::Bare;
    code.Image = ImageOf(lines, 0, lines.size(), lines.size() * 8);
    return {std::move(code), {}};
}

std::string ListingKindName(const TListingCode& code)
{
    switch (code.Kind) {
    case TListingKind::Bare: return "bare code lines";
    case TListingKind::ThumbEntry: return "Nitro Hax (Thumb)";
    case TListingKind::Styled: break;
    }
    switch (code.Style) {
    case csAnimalCrossing: return "Animal Crossing";
    case csTrainerToolkit: return "Trainer Toolkit";
    case csNitroHax: return "Nitro Hax";
    case csArdsStandard: break;
    }
    return "ARDS Standard";
}
