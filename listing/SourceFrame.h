#pragma once

// What the assembler is given around the user's lines: a fixed head (text
// section from offset 0, ARM state, the label _start on the first
// instruction) and a tail that places pending literal constants after the
// code. Lines end in "\r\n".

#include <string>
#include <string_view>

inline constexpr char kSourceHead[] = ".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\n";
inline constexpr char kSourceTail[] = "\r\n.pool\r\n";

// A source file's bytes as its lines are read: "\r\n" and a lone "\r"
// become "\n"; every other byte stays as it is.
std::string NormaliseLineEnds(std::string_view bytes);
