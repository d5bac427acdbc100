#pragma once

// What one Action Replay DS code line does, in a few words, for the comment
// that keeps it in the assembly made from a mixed code: the 32/16/8-bit
// writes, the if-conditions (with the keys of a key condition on 0x04000130
// or 0x027FFFA8), end-if, loop, end-code, offset, the stored-value lines and
// the copies.

#include <cstdint>
#include <string>

std::string DescribeCodeLine(std::uint32_t left, std::uint32_t right);
