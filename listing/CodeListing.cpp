#include "listing/CodeListing.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::size_t kCodeLineLength = 19;  // "XXXXXXXX YYYYYYYY\r\n"

// Eight-digit fields of the three styles that carry an engine address; Nitro
// Hax has none and uses its own one-line header.
const char* StyleAddress(TCodeStyle style)
{
    switch (style) {
    case csAnimalCrossing: return "023FF090";
    case csTrainerToolkit: return "088002A4";
    case csNitroHax: return nullptr;
    case csArdsStandard: break;
    }
    return "023FE074";
}

// Eight upper-case hex digits of v, most significant first, computed in one
// 64-bit register: each nibble gets a byte of its own, then 0-9 and A-F are
// mapped to ASCII without a table or a branch.
inline std::uint64_t HexDigits(std::uint32_t v)
{
    // Most significant byte into the lowest lane; compilers turn this into bswap.
    std::uint64_t x = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    // Each 16-bit lane holds one byte: high nibble goes first (lower address).
    const std::uint64_t nibbles = ((x >> 4) & 0x000F000F000F000Full) | ((x & 0x000F000F000F000Full) << 8);
    const std::uint64_t letters = ((nibbles + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    return nibbles + 0x3030303030303030ull + letters * 7;
}

inline void PutHex(char* out, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t digits = HexDigits(v);
        std::memcpy(out, &digits, sizeof digits);
    } else {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (int i = 7; i >= 0; --i) {
            out[i] = kDigits[v & 0xF];
            v >>= 4;
        }
    }
}

// Image bytes b0 b1 b2 b3 in file order make the value b0 + b1·2^8 + b2·2^16 + b3·2^24.
inline std::uint32_t LoadWord(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A short last group is zero-extended at its high end.
inline std::uint32_t LoadShortWord(const std::uint8_t* p, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= std::uint32_t(p[i]) << (8 * i);
    return value;
}

inline char* PutCodeLine(char* out, std::uint32_t left, std::uint32_t right, bool lineBreak = true)
{
    PutHex(out, left);
    out[8] = ' ';
    PutHex(out + 9, right);
    if (!lineBreak)
        return out + 17;
    out[17] = '\r';
    out[18] = '\n';
    return out + kCodeLineLength;
}

inline char* PutFixedLine(char* out, const char* left, const char* right, bool lineBreak)
{
    std::memcpy(out, left, 8);
    out[8] = ' ';
    std::memcpy(out + 9, right, 8);
    if (!lineBreak)
        return out + 17;
    out[17] = '\r';
    out[18] = '\n';
    return out + kCodeLineLength;
}

}  // namespace

std::uint64_t CodeListingLength(std::uint64_t imageSize, TCodeStyle style)
{
    const std::uint64_t words = imageSize / 4 + (imageSize % 4 != 0);
    const std::uint64_t dataLines = words / 2 + words % 2;
    return kCodeLineLength * dataLines + (style == csNitroHax ? 17 : 55);
}

std::string BuildCodeListing(std::span<const std::uint8_t> image, TCodeStyle style)
{
    return BuildCodeListing(image, style, ceArm);
}

std::string BuildCodeListing(std::span<const std::uint8_t> image, TCodeStyle style, TCodeEntry entry)
{
    const std::uint64_t size = image.size();
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("image too large for the eight-digit size field");
    const std::uint64_t length = CodeListingLength(size, style);
    if (length > std::string().max_size())
        throw std::length_error("listing too large");

    // Every character is written below; the zero fill is the only extra pass
    // and costs less than the page faults it shares them with.
    std::string text(static_cast<std::size_t>(length), '\0');
    char* out = text.data();
    const std::uint32_t sizeField = static_cast<std::uint32_t>(size);
    const char* address = StyleAddress(style);

    if (address) {
        out = PutFixedLine(out, address, "012FFF11", true);
        out = PutCodeLine(out, 0xE0000000u, sizeField);
    } else {
        // x of C200000x is the engine's state flag: 1 runs the code as Thumb.
        const std::uint32_t header = entry == ceThumb ? 0xC2000001u : 0xC2000000u;
        out = PutCodeLine(out, header, sizeField, size != 0);
    }

    const std::uint8_t* p = image.data();
    const std::size_t wholeLines = image.size() / 8;
    const std::size_t rest = image.size() % 8;
    const bool lastBreak = address != nullptr;  // Nitro Hax drops the final "\r\n"
    for (std::size_t i = 0; i < wholeLines; ++i, p += 8)
        out = PutCodeLine(out, LoadWord(p), LoadWord(p + 4), lastBreak || i + 1 < wholeLines || rest != 0);
    if (rest != 0) {
        // One or two data words left; an odd count is completed by the filler word.
        const std::uint32_t first = rest >= 4 ? LoadWord(p) : LoadShortWord(p, rest);
        const std::uint32_t second = rest > 4 ? LoadShortWord(p + 4, rest - 4) : 0;
        out = PutCodeLine(out, first, second, lastBreak);
    }

    if (address)
        out = PutFixedLine(out, address, "E3520003", false);
    assert(out == text.data() + text.size());
    (void)out;
    return text;
}
