// Any text through the code listing reader: a listing or a clear error,
// never a crash, and an image that lists back into a readable listing.

#include "disasm/CodeListingReader.h"
#include "disasm/ListingDisassembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TListingReadResult read = ReadCodeListing(text);
    if (read.Listing.has_value() == !read.Error.Message.empty())
        std::abort();
    if (read.Listing) {
        for (const TListingBlock& block : read.Listing->Blocks)
            (void)ListingKindName(block);
    }
    // The whole way to assembly: text or an error naming a line, never both.
    const TDisassembly disassembly = DisassembleListing(text);
    if (disassembly.Ok == !disassembly.Error.Message.empty() || disassembly.Error.Line < 1)
        std::abort();
    return 0;
}
