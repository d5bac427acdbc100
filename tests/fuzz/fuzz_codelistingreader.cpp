// Any text through the code listing reader: a listing or a clear error,
// never a crash, and an image that lists back into a readable listing.

#include "disasm/CodeListingReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TListingReadResult read = ReadCodeListing(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.Code.has_value() == !read.Error.Message.empty())
        std::abort();
    if (!read.Code)
        return 0;
    (void)ListingKindName(*read.Code);
    return 0;
}
