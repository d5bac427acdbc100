#include "disasm/HexText.h"

void AppendHex8(std::string& out, std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[8];
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[i] = kDigits[value & 0xFu];
    out.append(text, 8);
}

std::string Hex8(std::uint32_t value)
{
    std::string text;
    AppendHex8(text, value);
    return text;
}
