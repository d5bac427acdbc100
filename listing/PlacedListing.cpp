#include "listing/PlacedListing.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr std::uint32_t kAddressLimit = 0x10000000;

void AppendLine(std::string& text, std::uint32_t left, std::uint32_t right)
{
    char line[24];
    std::snprintf(line, sizeof line, "%08X %08X", static_cast<unsigned>(left), static_cast<unsigned>(right));
    if (!text.empty())
        text += "\r\n";
    text += line;
}

std::uint32_t WordAt(std::span<const std::uint8_t> image, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && offset + i < image.size(); ++i)
        value |= std::uint32_t(image[offset + i]) << (8 * i);
    return value;
}

}  // namespace

std::string BuildPlacedListing(std::span<const std::uint8_t> image, std::uint32_t address,
                               std::span<const TMemoryWrite> writes)
{
    if (address >= kAddressLimit)
        throw std::invalid_argument("the code's address does not fit the E code");
    if (image.size() > 0xFFFFFFFFu)
        throw std::invalid_argument("the image does not fit the E code's size field");

    std::string text;
    text.reserve(19 * (3 + image.size() / 8 + writes.size()));
    AppendLine(text, 0xE0000000u | address, static_cast<std::uint32_t>(image.size()));
    for (std::size_t offset = 0; offset < image.size(); offset += 8)
        AppendLine(text, WordAt(image, offset), offset + 4 < image.size() ? WordAt(image, offset + 4) : 0u);
    for (const TMemoryWrite& write : writes) {
        if (write.Address >= kAddressLimit)
            throw std::invalid_argument("a write's address does not fit its code");
        if (write.Bits == 32)
            AppendLine(text, write.Address, write.Value);
        else if (write.Bits == 16)
            AppendLine(text, 0x10000000u | write.Address, write.Value & 0xFFFFu);
        else
            throw std::invalid_argument("a write is 32 or 16 bits wide");
    }
    return text;
}
