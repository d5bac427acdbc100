// Any bytes as the assembler's listing that places data on lines, and as the
// object whose line program places instructions: read, or passed over line
// by line, never a crash.

#include "FuzzInput.h"
#include "checks/SourceLines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TFuzzInputFile file(data, size);
    if (!file.IsOpen())
        return 0;
    const TSourceLines lines(file.Fd(), file.Fd(), "src.s");
    for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{4}, std::uint64_t{0x18}, ~std::uint64_t{0}}) {
        (void)lines.OfData(offset);
        (void)lines.OfInstruction(offset);
    }
    return 0;
}
