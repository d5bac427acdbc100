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
    std::string Object;   // names in the work directory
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

// Opens a file of the compile's work directory for reading, by its bare name,
// never through a link and never by a path that another process could
// redirect: a descriptor that the caller closes, or -1.
using TWorkFileOpener = std::function<int(const std::string& name)>;

// Checks the object `objectName` (the compile's s.o), reached through `open`
// like every file the checks read, for the code style `style`. `sourceName` is the name the assembler gives the compile's source
// ("src.s"). An object that cannot be read, or whose code is longer than
// `maxCodeSize` bytes (one no engine takes), gives no finding.
TCodeCheckReport CheckCode(const TWorkFileOpener& open, const std::string& objectName, TCodeStyle style, const std::string& sourceName,
                           const TArm7Assembly& arm7, const TLineInfoAssembly& lineInfo, std::uint64_t maxCodeSize);
