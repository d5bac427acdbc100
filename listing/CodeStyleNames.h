#pragma once

// The code styles by the names a command line gives them.

#include "listing/CodeListing.h"

#include <optional>
#include <string_view>

// "ards", "animal-crossing", "trainer-toolkit" or "nitro-hax"; nothing for any
// other name.
std::optional<TCodeStyle> CodeStyleByName(std::string_view name);
