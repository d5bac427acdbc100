#include "quickcompile/QuickArguments.h"

#include "listing/CodeStyleNames.h"

#include <string_view>

namespace {

// A size as the full front end takes it: decimal digits only, within range.
std::optional<std::int64_t> SizeOf(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<TQuickRequest> RecogniseQuickCompile(int argc, const char* const* argv)
{
    TQuickRequest request;
    bool styleGiven = false;
    bool sizeGiven = false;
    bool fileGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with('-')) {
            if (fileGiven || argument.empty())
                return std::nullopt;
            fileGiven = true;
            request.File = std::string(argument);
            continue;
        }
        if (argument == "--raw" && !request.Raw) {
            request.Raw = true;
            continue;
        }
        if (argument == "--strict" && !request.Strict) {
            request.Strict = true;
            continue;
        }
        // "--style NAME" or "--style=NAME"; the same for --max-size.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return std::nullopt;
        }
        if (name == "--style" && !styleGiven) {
            const std::optional<TCodeStyle> style = CodeStyleByName(value);
            if (!style)
                return std::nullopt;
            styleGiven = true;
            request.Style = *style;
        } else if (name == "--max-size" && !sizeGiven) {
            const std::optional<std::int64_t> size = SizeOf(value);
            if (!size)
                return std::nullopt;
            sizeGiven = true;
            request.MaxSize = *size;
        } else {
            return std::nullopt;
        }
    }
    if (!fileGiven)
        return std::nullopt;
    return request;
}
