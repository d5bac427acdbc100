// Any image through the disassembler, in either entry state: text, never a
// crash. The first byte picks the state; the rest is the image.

#include "disasm/ImageDisassembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool thumbEntry = (data[0] & 1) != 0;
    const std::string text = DisassembleImage(std::span(data + 1, size - 1), thumbEntry);
    // Every text ends in a line break.
    if (text.empty() || text.back() != '\n')
        std::abort();
    return 0;
}
