#pragma once

// Where a code is placed in game memory, on which CPU, and the game
// instruction it is hooked from.
//
// A source carries its placement in comment lines at its top, which GNU as
// reads as comments and a reader sees first:
//
//   @ vendrel: at 0x02300000 cpu arm9 hook 0x0203A1BC
//   @ vendrel: replaces ldr r0, [r4, #8]
//   @ vendrel: defsym game_update=0x0203A1C0
//
// Settings are "key value" pairs, several to a line:
//   at ADDRESS          the code is copied to ADDRESS and linked there
//   cpu arm9|arm7       the CPU that runs it (arm9 when not given)
//   hook ADDRESS        the game's ARM instruction at ADDRESS becomes a call
//   thumb-hook ADDRESS  the same for a Thumb instruction
//   defsym NAME=VALUE   as the assembler's --defsym
//   replaces TEXT       the game's instruction the hook replaces (the rest of
//                       the line), shown with the placement
// Only the comment and blank lines before the first statement count; a
// setting further down is an error, so that none is silently ignored.
// Addresses are 0x-prefixed hexadecimal or decimal numbers.
//
// Data flow: ReadPlacementSettings (source) ─┐
//            command line (same keys) ───────┴─ ResolvePlacement ─▶ TPlacement

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TCpu { Arm9, Arm7 };
enum class TInstructionSet { Arm, Thumb };

struct TDefinedSymbol {
    std::string Name;
    std::string Value;

    bool operator==(const TDefinedSymbol&) const = default;
};

// What a file or a command line says; each setting may be missing.
struct TPlacementSettings {
    std::optional<std::uint32_t> Address;
    std::optional<TCpu> Cpu;
    std::optional<std::uint32_t> HookSite;
    TInstructionSet HookState = TInstructionSet::Arm;
    std::optional<std::string> Replaced;
    std::vector<TDefinedSymbol> Symbols;
};

struct THook {
    std::uint32_t Site = 0;
    TInstructionSet State = TInstructionSet::Arm;
    std::string Replaced;  // empty when not named

    bool operator==(const THook&) const = default;
};

struct TPlacement {
    bool Placed = false;
    std::uint32_t Address = 0;
    TCpu Cpu = TCpu::Arm9;
    std::optional<THook> Hook;
    // Passed to the assembler as --defsym, placed or not.
    std::vector<TDefinedSymbol> Symbols;
};

struct TSettingError {
    int Line = 0;  // the source line (1 = first); 0 for the command line
    std::string Text;

    bool operator==(const TSettingError&) const = default;
};

struct TSourceSettings {
    TPlacementSettings Settings;
    std::vector<TSettingError> Errors;
};

// The settings of `source` (lines separated by "\n").
TSourceSettings ReadPlacementSettings(std::string_view source);

// 0x-prefixed hexadecimal or decimal, below 2^32; a number written with a
// leading zero is refused, since 02300000 would be read as decimal.
std::optional<std::uint32_t> ParseAddress(std::string_view text);
std::optional<TCpu> ParseCpu(std::string_view text);
// "NAME=VALUE" with a symbol name the assembler takes and a number.
std::optional<TDefinedSymbol> ParseDefinedSymbol(std::string_view text);

// The file's settings with the command line's over them, each on its own:
// --at replaces at, --cpu replaces cpu, a hook replaces the hook; the symbols
// of both are kept, the command line's last. Nothing but `error` when the
// result does not make a placement (a hook without an address, an address
// the codes cannot reach).
TPlacement ResolvePlacement(const TPlacementSettings& file, const TPlacementSettings& commandLine, std::string& error);

// "0x02300000"
std::string HexAddress(std::uint32_t value);
const char* CpuName(TCpu cpu);  // "ARM9", "ARM7"
