#include "toolimages/ToolImages.h"

#include <algorithm>
#include <array>

extern "C" {
extern const char vendrel_tool_image_as[];
extern const char vendrel_tool_image_as_end[];
extern const char vendrel_tool_image_objcopy[];
extern const char vendrel_tool_image_objcopy_end[];
extern const char vendrel_tool_image_ld[];
extern const char vendrel_tool_image_ld_end[];
}

namespace {

struct TStoredImage {
    std::string_view Name;
    const char* Begin;
    const char* End;
};

const std::array<TStoredImage, 3> kStoredImages{{
    {"ARMas", vendrel_tool_image_as, vendrel_tool_image_as_end},
    {"ARMobjcopy", vendrel_tool_image_objcopy, vendrel_tool_image_objcopy_end},
    {"ARMld", vendrel_tool_image_ld, vendrel_tool_image_ld_end},
}};

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

std::optional<std::string_view> BuiltInToolImage(std::string_view name)
{
    for (const TStoredImage& image : kStoredImages) {
        if (SameIgnoringCase(image.Name, name))
            return std::string_view(image.Begin, static_cast<std::size_t>(image.End - image.Begin));
    }
    return std::nullopt;
}
