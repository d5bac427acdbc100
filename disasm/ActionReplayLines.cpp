#include "disasm/ActionReplayLines.h"

#include <string_view>

namespace {

std::string Hex(std::uint32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(std::size_t(digits) + 2, '0');
    text[1] = 'x';
    for (int i = digits + 1; i >= 2; --i, value >>= 4)
        text[std::size_t(i)] = kDigits[value & 0xFu];
    return text;
}

// The keys whose bits a 16-bit condition looks at and wants clear (held):
// the bits outside the mask that the value leaves 0.
std::string Keys(std::uint32_t address, std::uint32_t mask, std::uint32_t value)
{
    // Bits of KEYINPUT (0x04000130) and of the X/Y word the ARM7 mirrors
    // at 0x027FFFA8; a key reads 0 while it is held.
    static constexpr std::string_view kKeyInput[] = {"A", "B", "Select", "Start", "Right", "Left",
                                                     "Up", "Down", "R", "L"};
    std::string names;
    const std::uint32_t tested = ~mask & 0xFFFFu;
    for (unsigned bit = 0; bit < 16; ++bit) {
        if (!(tested >> bit & 1u) || (value >> bit & 1u))
            continue;
        std::string_view name;
        if (address == 0x04000130u && bit < 10)
            name = kKeyInput[bit];
        else if (address == 0x027FFFA8u && bit == 10)
            name = "X";
        else if (address == 0x027FFFA8u && bit == 11)
            name = "Y";
        else if (address == 0x027FFFA8u && bit == 13)
            name = "Debug";
        else if (address == 0x027FFFA8u && bit == 15)
            name = "the lid";
        else
            continue;
        if (!names.empty())
            names += '+';
        names += name;
    }
    return names;
}

std::string Condition(unsigned type, std::uint32_t address, std::uint32_t right)
{
    static constexpr std::string_view kCompare[] = {"<", ">", "==", "!="};
    const std::string at = address == 0 ? std::string("the offset") : Hex(address, 8);
    if (type <= 6)
        return "if the word at " + at + " " + std::string(kCompare[type - 3]) + " " + Hex(right, 8);
    const std::uint32_t mask = right >> 16;
    const std::uint32_t value = right & 0xFFFFu;
    if (type == 9 && (address == 0x04000130u || address == 0x027FFFA8u)) {
        const std::string keys = Keys(address, mask, value);
        if (!keys.empty() && (value & ~mask & 0xFFFFu) == 0)
            return "if " + keys + (keys.find('+') == std::string::npos ? " is" : " are") + " held (keys at "
                   + Hex(address, 8) + ")";
    }
    std::string text = "if the halfword at " + at;
    if (mask != 0)
        text += " masked by ~" + Hex(mask, 4);
    return text + " " + std::string(kCompare[type - 7]) + " " + Hex(value, 4);
}

}  // namespace

std::string DescribeCodeLine(std::uint32_t left, std::uint32_t right)
{
    const unsigned type = left >> 28;
    const std::uint32_t address = left & 0x0FFFFFFFu;
    switch (type) {
    case 0x0: return "write the word " + Hex(right, 8) + " to " + Hex(address, 8);
    case 0x1: return "write the halfword " + Hex(right & 0xFFFFu, 4) + " to " + Hex(address, 8);
    case 0x2: return "write the byte " + Hex(right & 0xFFu, 2) + " to " + Hex(address, 8);
    case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: case 0x8: case 0x9: case 0xA:
        return Condition(type, address, right) + ", up to D0/D2";
    case 0xB: return "offset = the word at " + Hex(address, 8) + " + offset";
    case 0xC: return "loop: the lines up to D1/D2 run " + Hex(right, 8) + " more times";
    case 0xE: return "copy the " + std::to_string(right) + " bytes that follow to " + Hex(address, 8) + " + offset";
    case 0xF: return "copy " + std::to_string(right) + " bytes from the offset to " + Hex(address, 8);
    default: break;
    }
    switch (left >> 24) {
    case 0xD0: return "end-if: ends the last condition";
    case 0xD1: return "end of the loop";
    case 0xD2: return "end-code: ends every condition and loop, offset and stored value back to 0";
    case 0xD3: return "offset = " + Hex(right, 8);
    case 0xD4: return "stored value += " + Hex(right, 8);
    case 0xD5: return "stored value = " + Hex(right, 8);
    case 0xD6: return "write the stored value (word) to " + Hex(right, 8) + " + offset, offset += 4";
    case 0xD7: return "write the stored value (halfword) to " + Hex(right, 8) + " + offset, offset += 2";
    case 0xD8: return "write the stored value (byte) to " + Hex(right, 8) + " + offset, offset += 1";
    case 0xD9: return "stored value = the word at " + Hex(right, 8) + " + offset";
    case 0xDA: return "stored value = the halfword at " + Hex(right, 8) + " + offset";
    case 0xDB: return "stored value = the byte at " + Hex(right, 8) + " + offset";
    case 0xDC: return "offset += " + Hex(right, 8);
    default: break;
    }
    return "not a code type the Action Replay knows";
}
