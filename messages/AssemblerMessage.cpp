#include "messages/AssemblerMessage.h"

#include <array>
#include <charconv>
#include <tuple>
#include <utility>

namespace {

constexpr std::string_view kBlanks = " \t\r";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// "Error: text" into svError and "text".
std::pair<TMessageSeverity, std::string_view> SplitSeverity(std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, TMessageSeverity>, 4> kWords{{
        {"Error:", svError},
        {"Warning:", svWarning},
        {"warning:", svWarning},
        {"Info:", svInfo},
    }};
    for (const auto& [word, severity] : kWords)
        if (text.starts_with(word))
            return {severity, Trimmed(text.substr(word.size()))};
    return {svNone, text};
}

}  // namespace

std::optional<TAssemblerMessage> ReadAssemblerMessage(std::string_view line)
{
    TAssemblerMessage message;
    // The first ":N:" ends the file's name; a name may hold colons of its own.
    for (std::size_t colon = line.find(':'); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < line.size() && IsDigit(line[end]))
            ++end;
        if (end == colon + 1 || end == line.size() || line[end] != ':')
            continue;
        int number = 0;
        const char* const digitsEnd = line.data() + end;
        const auto [stop, error] = std::from_chars(line.data() + colon + 1, digitsEnd, number);
        if (error != std::errc() || stop != digitsEnd)
            return std::nullopt;
        message.File = line.substr(0, colon);
        message.Line = number;
        message.PlaceEnd = end;
        break;
    }
    if (!message.Line) {
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos)
            return std::nullopt;
        message.File = line.substr(0, colon);
        message.PlaceEnd = colon;
    }
    if (message.File.empty())
        return std::nullopt;
    const std::string_view rest = line.substr(message.PlaceEnd + 1);
    if (!rest.empty() && kBlanks.find(rest.front()) == std::string_view::npos)
        return std::nullopt;
    message.Text = Trimmed(rest);
    std::tie(message.Severity, message.Body) = SplitSeverity(message.Text);
    return message;
}
