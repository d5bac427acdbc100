#pragma once

// Code checks: advice on a code that assembles cleanly but would hang or crash
// the game once a cheat engine runs it. Plain C++ over libelf, libdw and
// Capstone; the front ends reach it through the compile pipeline.
//
// Data flow of one check:
//   s.o ─ ReadArmObject ─▶ code bytes, $a/$t/$d regions, relocations
//       ─ decode (Capstone) ─▶ findings at code offsets: leftover relocations,
//         label addresses, non-ARMv4T encodings, no return at the end, Thumb
//         entry, unsaved r4-r9 (Nitro Hax)
//   an instruction not of the ARM7TDMI's kinds ─▶ the check-only assembly for
//         the ARM7TDMI ─ its messages ─▶ findings at lines
//   offsets ─ TSourceLines (the same source assembled again with line
//         information, only when some finding needs it) ─▶ lines
//   ─▶ TCodeCheckReport: "src.s:N: warning: ..." lines, and the state in
//      which the code is entered (for the Nitro Hax Thumb header).
//
// No finding text ever holds the word "Error": the lines join the assembler's
// in Errors, whose error gate must stay untouched.

#include "listing/CodeListing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TCodeFinding {
    std::string File;  // as the assembler names it: "src.s", or an included file
    int Line = 0;
    std::string Text;  // what follows "warning: "

    bool operator==(const TCodeFinding&) const = default;
};

// "src.s:12: warning: ..." in the assembler's own message form.
std::string FindingLine(const TCodeFinding& finding);

struct TCodeCheckReport {
    std::vector<TCodeFinding> Findings;  // in line order
    TCodeEntry Entry = ceArm;            // the state of the code's first instruction
};

// The same source assembled once more, with DWARF line information (-g) and,
// when asked for, a listing (-aln=FILE), into an object whose code is byte for
// byte that of s.o. The listing places data words (.word) on their lines; it
// costs the assembler more than the line information does.
struct TLineInfoFiles {
    std::string Object;
    std::string Listing;  // empty when not asked for
};
// Makes those files, or gives nothing when it cannot. Called at most once, and
// only when a finding must be placed on a line.
using TLineInfoAssembly = std::function<std::optional<TLineInfoFiles>(bool withListing)>;

// The same source assembled once more for the ARM7TDMI (-mcpu=arm7tdmi), for
// its messages only: the lines it printed. Called at most once, and only when
// the code holds an instruction of a kind the ARM7TDMI lacks or that may be a
// later architecture's form; the assembler is the authority on which it is.
using TArm7Assembly = std::function<std::vector<std::string>()>;

// Who runs a code and how it is entered. An engine's code runs on the
// ARM7TDMI inside the engine; a placed code is linked at its game address (no
// relocation is left to name), runs on its CPU and is entered as its hook
// enters it, so the engine's rules (Thumb entry, Nitro Hax registers) do not
// apply to it.
struct TCodeTarget {
    bool Placed = false;
    bool Arm9 = false;    // the ARM946E-S (ARMv5TE); else the ARM7TDMI (ARMv4T)
    bool Hooked = false;  // called from a hook: it must return to its caller
};

// Checks the object `objectPath` (the compile's s.o) for the code style
// `style`. `sourceName` is the name the assembler gives the compile's source
// ("src.s"). An object that cannot be read, or whose code is longer than
// `maxCodeSize` bytes (one no engine takes), gives no finding.
TCodeCheckReport CheckCode(const std::string& objectPath, TCodeStyle style, const std::string& sourceName,
                           const TArm7Assembly& arm7, const TLineInfoAssembly& lineInfo, std::uint64_t maxCodeSize);
// The same for `target`; `arm7` is not asked for a code placed on the ARM9.
TCodeCheckReport CheckCode(const std::string& objectPath, TCodeStyle style, const std::string& sourceName,
                           const TArm7Assembly& arm7, const TLineInfoAssembly& lineInfo, std::uint64_t maxCodeSize,
                           const TCodeTarget& target);
