#pragma once

// Words as code lines write them: eight upper-case hex digits.

#include <cstdint>
#include <string>

void AppendHex8(std::string& out, std::uint32_t value);
std::string Hex8(std::uint32_t value);
