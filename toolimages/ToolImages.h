#pragma once

// The tool images built into the program: the assembler ("ARMas"), objcopy
// ("ARMobjcopy") and the linker ("ARMld"). The bytes are not copied: they
// stay where the loader mapped them, for as long as the program runs.

#include <optional>
#include <string_view>

// The image stored under `name`, matched without regard to case (ASCII); nothing
// when there is none.
std::optional<std::string_view> BuiltInToolImage(std::string_view name);
