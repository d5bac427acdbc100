#include "listing/CodeStyleNames.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TCodeStyle>, 4> kStyleNames{{
    {"ards", csArdsStandard},
    {"animal-crossing", csAnimalCrossing},
    {"trainer-toolkit", csTrainerToolkit},
    {"nitro-hax", csNitroHax},
}};

}  // namespace

std::optional<TCodeStyle> CodeStyleByName(std::string_view name)
{
    for (const auto& [styleName, style] : kStyleNames)
        if (name == styleName)
            return style;
    return std::nullopt;
}
