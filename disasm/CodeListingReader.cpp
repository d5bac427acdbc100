#include "disasm/CodeListingReader.h"

#include "disasm/HexText.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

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
constexpr std::string_view kNotCodeLine = "not a code line (two groups of eight hexadecimal digits)";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

// Eight hexadecimal digits, no sign and no prefix: always in range.
std::optional<std::uint32_t> HexWord(std::string_view digits)
{
    if (digits.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

TListingReadResult Failure(int line, std::string message)
{
    return {std::nullopt, {line, std::move(message)}};
}

std::uint64_t DataLinesFor(std::uint64_t size)
{
    const std::uint64_t words = size / 4 + (size % 4 != 0);
    return words / 2 + words % 2;
}

// The words of a line, split at blanks, into `tokens` (emptied first).
void Tokens(std::string_view text, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !IsBlank(text[at]))
            ++at;
        if (at > start)
            tokens.push_back(text.substr(start, at - start));
    }
}

// "IPKE-4DFFBF91": a game's four-character ID and the CRC of its header.
bool IsGameId(std::string_view token)
{
    if (token.size() != 13 || token[4] != '-')
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!((token[i] >= '0' && token[i] <= '9') || (Lower(token[i]) >= 'a' && Lower(token[i]) <= 'z')))
            return false;
    for (std::size_t i = 5; i < 13; ++i)
        if (!IsHexDigit(token[i]))
            return false;
    return true;
}

// A line with its end-of-line comment and XML tags taken off.
struct TLineParts {
    std::string Content;
    std::string Comment;
};

// Into `parts`, whose buffers are reused from line to line.
void SplitLine(std::string_view line, TLineParts& parts)
{
    parts.Content.clear();
    parts.Comment.clear();
    std::size_t cut = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ';' || c == '#' || c == '@' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            cut = i;
            break;
        }
    }
    if (cut < line.size()) {
        std::string_view comment = line.substr(cut);
        while (!comment.empty() && (comment.front() == '/' || comment.front() == ';' || comment.front() == '#'
                                    || comment.front() == '@'))
            comment.remove_prefix(1);
        parts.Comment.assign(Trimmed(comment));
    }
    const std::string_view content = line.substr(0, cut);
    parts.Content.reserve(content.size());
    bool inTag = false;
    for (const char c : content) {
        if (c == '<' || (c == '>' && inTag)) {
            inTag = c == '<';
            parts.Content += ' ';
        } else if (!inTag) {
            parts.Content += c;
        }
    }
}

enum class TLineKind { Text, Code, Bad };

// The code words of a line, or why a line that looks like code lines is none.
TLineKind ReadCodeWords(std::string_view content, std::vector<std::uint32_t>& words, std::string& why,
                        std::vector<std::string_view>& split, std::vector<std::string_view>& tokens)
{
    Tokens(content, split);
    tokens.clear();
    for (std::string_view token : split) {
        if (EqualsNoCase(token, "on") || EqualsNoCase(token, "off"))
            continue;
        if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
            token.remove_prefix(2);
        tokens.push_back(token);
    }
    if (tokens.empty())
        return TLineKind::Text;
    if (IsGameId(tokens.front()))
        return TLineKind::Text;

    // Looks like code lines: the words are all of hexadecimal digits or the
    // X of a placeholder and one is as long as a code word, or the first is
    // a whole code word.
    bool allHexish = true;
    bool longOne = false;
    for (const std::string_view token : tokens) {
        for (const char c : token)
            allHexish = allHexish && (IsHexDigit(c) || c == 'X' || c == 'x');
        longOne = longOne || token.size() >= 7;
    }
    const std::string_view first = tokens.front();
    const bool firstIsWord = (first.size() == 8 || first.size() == 16) && HexWord(first.substr(0, 8));
    if (!(allHexish && longOne) && !firstIsWord)
        return TLineKind::Text;

    for (const std::string_view token : tokens) {
        if (token.find_first_of("Xx") != std::string_view::npos && token.size() >= 2) {
            why = "not a code line: " + std::string(token) + " is a placeholder to fill in first";
            return TLineKind::Bad;
        }
        if (token.size() != 8 && token.size() != 16) {
            why = std::string(kNotCodeLine);
            return TLineKind::Bad;
        }
        for (std::size_t at = 0; at < token.size(); at += 8) {
            const std::optional<std::uint32_t> word = HexWord(token.substr(at, 8));
            if (!word) {
                why = std::string(kNotCodeLine);
                return TLineKind::Bad;
            }
            words.push_back(*word);
        }
    }
    if (words.size() % 2 != 0) {
        why = std::string(kNotCodeLine);
        return TLineKind::Bad;
    }
    return TLineKind::Code;
}

std::size_t LineBreaks(std::string_view text, char lineEnd)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(lineEnd); at != std::string_view::npos; at = text.find(lineEnd, at + 1))
        ++count;
    return count;
}

class TBlockFinder {
public:
    explicit TBlockFinder(TCodeListing& listing)
        : m_listing(listing)
    {
        for (std::size_t i = 0; i < listing.Items.size(); ++i)
            if (listing.Items[i].IsCode)
                m_code.push_back(i);
    }

    // A failure, or nothing when every block was found.
    std::optional<TListingError> Run()
    {
        if (!AnyBlockStart() && IsActionReplayCode())
            return std::nullopt;  // no assembly in it: every line is its own
        if (!AnyBlockStart()) {
            TListingBlock block;
            block.Kind = TListingKind::Bare;
            for (std::size_t i = 0; i < m_code.size(); ++i)
                AddWords(block, i, 8);
            block.FirstLine = Line(0);
            block.LastLine = Line(m_code.size() - 1);
            AddBlock(std::move(block), 0, m_code.size());
            return std::nullopt;
        }
        for (std::size_t i = 0; i < m_code.size();) {
            const TListingItem& item = Code(i);
            std::optional<TListingError> error;
            std::size_t next = i + 1;
            if (IsStyleAddress(item.Left) && (item.Right == kArdsHeaderWord || NextIsSizeLine(i)))
                error = EngineBlock(i, next);
            else if (item.Left == kNitroHaxArm || item.Left == kNitroHaxThumb)
                error = NitroHaxBlock(i, next);
            else if ((item.Left >> 28) == 0xE && item.Right != 0)
                error = CopyBlock(i, next);
            if (error)
                return error;
            i = next;
        }
        return std::nullopt;
    }

private:
    const TListingItem& Code(std::size_t i) const { return m_listing.Items[m_code[i]]; }
    int Line(std::size_t i) const { return Code(i).Line; }
    int LineAfterLast() const { return m_code.empty() ? 1 : Line(m_code.size() - 1) + 1; }

    static std::optional<TCodeStyle> StyleOf(std::uint32_t address)
    {
        for (const auto& [styleAddress, style] : kStyleAddresses)
            if (address == styleAddress)
                return style;
        return std::nullopt;
    }
    static bool IsStyleAddress(std::uint32_t address) { return StyleOf(address).has_value(); }
    bool NextIsSizeLine(std::size_t i) const { return i + 1 < m_code.size() && Code(i + 1).Left == kArdsSizeWord; }

    bool AnyBlockStart() const
    {
        for (std::size_t i = 0; i < m_code.size(); ++i) {
            const TListingItem& item = Code(i);
            if (IsStyleAddress(item.Left) && (item.Right == kArdsHeaderWord || NextIsSizeLine(i)))
                return true;
            if (item.Left == kNitroHaxArm || item.Left == kNitroHaxThumb)
                return true;
            if ((item.Left >> 28) == 0xE && item.Right != 0
                && DataLinesFor(item.Right) <= std::uint64_t(m_code.size() - i - 1))
                return true;
        }
        return false;
    }

    // An Action Replay code ends its conditions with an end-if, end-of-loop
    // or end-code line, words that code never holds.
    bool IsActionReplayCode() const
    {
        for (std::size_t i = 0; i < m_code.size(); ++i) {
            const TListingItem& item = Code(i);
            if ((item.Left == 0xD0000000u || item.Left == 0xD1000000u || item.Left == 0xD2000000u) && item.Right == 0)
                return true;
        }
        return false;
    }

    void AddWords(TListingBlock& block, std::size_t i, std::size_t bytes)
    {
        const TListingItem& item = Code(i);
        const std::uint64_t both = std::uint64_t(item.Right) << 32 | item.Left;
        const std::size_t at = block.Image.size();
        block.Image.resize(at + bytes);
        for (std::size_t byte = 0; byte < bytes; ++byte)
            block.Image[at + byte] = std::uint8_t(both >> (8 * byte));
    }

    // The data lines [first, first + count) hold `size` bytes; the rest of
    // them must be zero, or the code holds more than its size says.
    std::optional<TListingError> ReadData(TListingBlock& block, std::size_t first, std::uint64_t count,
                                          std::uint32_t size)
    {
        block.Image.resize(size);
        std::uint8_t* bytes = block.Image.data();
        std::uint64_t left = size;
        for (std::size_t i = first; i < first + count; ++i) {
            const TListingItem& item = Code(i);
            const std::uint64_t both = std::uint64_t(item.Right) << 32 | item.Left;
            const std::size_t taken = std::size_t(std::min<std::uint64_t>(left, 8));
            for (std::size_t byte = 0; byte < taken; ++byte)
                *bytes++ = std::uint8_t(both >> (8 * byte));
            left -= taken;
            if (taken < 8 && (both >> (8 * taken)) != 0)
                return TListingError{item.Line, "bytes that are not zero past the " + std::to_string(size)
                                                    + " bytes the size field gives"};
        }
        return std::nullopt;
    }

    void AddBlock(TListingBlock block, std::size_t first, std::size_t end)
    {
        const int index = int(m_listing.Blocks.size());
        for (std::size_t i = first; i < end; ++i)
            m_listing.Items[m_code[i]].Block = index;
        m_listing.Blocks.push_back(std::move(block));
    }

    // A block's lines run from code line `first` to `last`; a line of text
    // among them (not a comment) is a code line gone wrong.
    std::optional<TListingError> TextInside(std::size_t first, std::size_t last) const
    {
        for (std::size_t i = m_code[first]; i < m_code[last]; ++i) {
            const TListingItem& item = m_listing.Items[i];
            if (item.IsCode || item.Text.empty())
                continue;
            const char lead = item.Text.front();
            if (lead == ';' || lead == '#' || lead == '@' || item.Text.starts_with("//"))
                continue;
            return TListingError{item.Line, std::string(kNotCodeLine)};
        }
        return std::nullopt;
    }

    std::optional<TListingError> TooLarge(std::size_t at, std::uint32_t size, std::size_t presentLines) const
    {
        if (std::optional<TListingError> text = TextInside(at, m_code.size() - 1))
            return text;
        return TListingError{Line(at), "the size " + Hex8(size) + " is larger than the "
                                           + std::to_string(std::uint64_t(presentLines) * 8)
                                           + " bytes of the code lines"};
    }

    std::optional<TListingError> EngineBlock(std::size_t i, std::size_t& next)
    {
        const TListingItem& header = Code(i);
        const std::uint32_t address = header.Left;
        if (header.Right != kArdsHeaderWord)
            return TListingError{header.Line, "expected " + Hex8(address) + " " + Hex8(kArdsHeaderWord)};
        if (!NextIsSizeLine(i))
            return TListingError{i + 1 < m_code.size() ? Line(i + 1) : LineAfterLast(),
                                 "expected " + Hex8(kArdsSizeWord) + " and the size in bytes"};
        const std::uint32_t size = Code(i + 1).Right;
        const std::uint64_t needed = DataLinesFor(size);
        const auto isTrailer = [&](std::size_t at) {
            return Code(at).Left == address && Code(at).Right == kArdsTrailerWord;
        };
        const std::string trailerText = Hex8(address) + " " + Hex8(kArdsTrailerWord);
        const std::size_t after = m_code.size() - i - 2;  // code lines after the size line
        if (after < needed + 1) {
            // Data may hold the trailer's words; the line after them closes.
            const std::size_t present = after - (after > 0 && isTrailer(m_code.size() - 1) ? 1 : 0);
            if (present < needed)
                return TooLarge(i + 1, size, present);
            return TListingError{LineAfterLast(), "missing the last line " + trailerText};
        }
        const std::size_t trailer = i + 2 + std::size_t(needed);
        if (!isTrailer(trailer))
            return TListingError{Line(trailer), "expected the last line " + trailerText + " after "
                                                    + std::to_string(size) + " bytes"};
        if (std::optional<TListingError> text = TextInside(i, trailer))
            return text;
        TListingBlock block;
        block.Kind = TListingKind::Styled;
        block.Style = *StyleOf(address);
        if (std::optional<TListingError> error = ReadData(block, i + 2, needed, size))
            return error;
        block.FirstLine = header.Line;
        block.LastLine = Line(trailer);
        AddBlock(std::move(block), i, trailer + 1);
        next = trailer + 1;
        return std::nullopt;
    }

    std::optional<TListingError> NitroHaxBlock(std::size_t i, std::size_t& next)
    {
        const TListingItem& header = Code(i);
        const std::uint64_t needed = DataLinesFor(header.Right);
        const std::size_t present = m_code.size() - i - 1;
        if (needed > present)
            return TooLarge(i, header.Right, present);
        if (std::optional<TListingError> text = TextInside(i, i + std::size_t(needed)))
            return text;
        TListingBlock block;
        block.Kind = header.Left == kNitroHaxThumb ? TListingKind::ThumbEntry : TListingKind::Styled;
        block.Style = csNitroHax;
        if (std::optional<TListingError> error = ReadData(block, i + 1, needed, header.Right))
            return error;
        block.FirstLine = header.Line;
        block.LastLine = Line(i + std::size_t(needed));
        next = i + 1 + std::size_t(needed);
        AddBlock(std::move(block), i, next);
        return std::nullopt;
    }

    std::optional<TListingError> CopyBlock(std::size_t i, std::size_t& next)
    {
        const TListingItem& header = Code(i);
        const std::uint64_t needed = DataLinesFor(header.Right);
        const std::size_t present = m_code.size() - i - 1;
        if (needed > present)
            return TooLarge(i, header.Right, present);
        if (std::optional<TListingError> text = TextInside(i, i + std::size_t(needed)))
            return text;
        TListingBlock block;
        block.Kind = TListingKind::Copy;
        block.Address = header.Left & 0x0FFFFFFFu;
        if (std::optional<TListingError> error = ReadData(block, i + 1, needed, header.Right))
            return error;
        block.FirstLine = header.Line;
        block.LastLine = Line(i + std::size_t(needed));
        next = i + 1 + std::size_t(needed);
        AddBlock(std::move(block), i, next);
        return std::nullopt;
    }

    TCodeListing& m_listing;
    std::vector<std::size_t> m_code;  // indexes of the code items
};

}  // namespace

TListingReadResult ReadCodeListing(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    TCodeListing listing;
    std::size_t lines = LineBreaks(text, '\n');
    if (lines == 0)
        lines = LineBreaks(text, '\r');  // CR-only line ends
    listing.Items.reserve(lines + 1);
    std::vector<std::uint32_t> words;
    std::vector<std::string_view> split;
    std::vector<std::string_view> tokens;
    TLineParts parts;
    std::string why;
    int number = 0;
    bool anyCode = false;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        if (const std::size_t cr = text.substr(start, end - start).find('\r'); cr != std::string_view::npos)
            end = start + cr;
        ++number;
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        if (end == text.size() && line.empty() && number > 1)
            break;  // the break after the last line ends it; it starts none

        // Most lines of a listing are code lines as Vendrel writes them.
        if (line.size() == 17 && IsBlank(line[8])) {
            const std::optional<std::uint32_t> left = HexWord(line.substr(0, 8));
            const std::optional<std::uint32_t> right = HexWord(line.substr(9));
            if (left && right) {
                anyCode = true;
                TListingItem& item = listing.Items.emplace_back();
                item.Line = number;
                item.IsCode = true;
                item.Left = *left;
                item.Right = *right;
                continue;
            }
        }

        SplitLine(line, parts);
        words.clear();
        switch (ReadCodeWords(parts.Content, words, why, split, tokens)) {
        case TLineKind::Bad:
            return Failure(number, why);
        case TLineKind::Text: {
            TListingItem item;
            item.Line = number;
            item.Text = std::string(line);
            listing.Items.push_back(std::move(item));
            break;
        }
        case TLineKind::Code:
            anyCode = true;
            for (std::size_t i = 0; i < words.size(); i += 2) {
                TListingItem item;
                item.Line = number;
                item.IsCode = true;
                item.Left = words[i];
                item.Right = words[i + 1];
                if (i + 2 == words.size())
                    item.Text = parts.Comment;
                listing.Items.push_back(std::move(item));
            }
            break;
        }
    }
    if (!anyCode)
        return Failure(1, "no code lines");

    if (std::optional<TListingError> error = TBlockFinder(listing).Run())
        return {std::nullopt, std::move(*error)};
    return {std::move(listing), {}};
}

std::string ListingKindName(const TListingBlock& block)
{
    switch (block.Kind) {
    case TListingKind::Bare: return "bare code lines";
    case TListingKind::ThumbEntry: return "Nitro Hax (Thumb)";
    case TListingKind::Copy: return "E-type";
    case TListingKind::Styled: break;
    }
    switch (block.Style) {
    case csAnimalCrossing: return "Animal Crossing";
    case csTrainerToolkit: return "Trainer Toolkit";
    case csNitroHax: return "Nitro Hax";
    case csArdsStandard: break;
    }
    return "ARDS Standard";
}
