#pragma once

// Code checks: advice on a code that assembles cleanly but would hang or crash
// the game once a cheat engine runs it. Plain C++ over libelf, libdw and
// Capstone; the front ends reach it through the compile pipeline. Capstone
// and libdw are opened when a check first needs them (libraries/).
//
// Data flow of one check:
//   s.o ─ ReadArmObject ─▶ code bytes, $a/$t/$d regions, relocations
//       ─ decode (Capstone) ─▶ findings at code offsets: leftover relocations,
//         label addresses, non-ARMv4T encodings, no return at the end, Thumb
//         entry, unsaved r4-r9 (Nitro Hax)
//   the instructions not of the ARM7TDMI's kinds ─▶ a source of their own
//         (each distinct one once) for the check-only assembly for the
//         ARM7TDMI ─ its messages ─▶ findings at those instructions' offsets
//   offsets ─ TSourceLines (the compile's own object, assembled with line
//         information; a listing only where that reads no file but the
//         compile's own source) ─▶ lines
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

// Where the lines come from: the compile's object, assembled with DWARF line
// information (-g), and, when asked for and when it can be made without
// reading any of the user's files again, a listing (-aln=FILE) of the same
// source, which places data words (.word) on their lines.
struct TLineInfoFiles {
    std::string Object;   // names in the work directory
    std::string Listing;  // empty when not asked for or not made
};
// Gives those files, or nothing when it cannot. Called at most once, and only
// when a finding must be placed on a line.
using TLineInfoAssembly = std::function<std::optional<TLineInfoFiles>(bool withListing)>;

// The check-only assembly for the ARM7TDMI (-mcpu=arm7tdmi) of `source`, a
// text of the checks' own holding the instructions in question, one a line:
// the lines the assembler printed, and whether more came than were kept.
// Called at most once, and only when the code holds an instruction of a kind
// the ARM7TDMI lacks or that may be a later architecture's form; the
// assembler is the authority on which it is. It never reads the user's files.
struct TArm7Messages {
    std::vector<std::string> Lines;
    bool Cut = false;
};
using TArm7Assembly = std::function<TArm7Messages(const std::string& source)>;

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

// The name the check-only source for the ARM7TDMI has in the assembler's messages.
inline constexpr const char kArm7SourceName[] = "arm7.s";

// What the compile's assembler is given for the checks besides its own
// arguments: line information, and the list of the files it read (s.d).
inline constexpr const char kCheckDependencyFile[] = "s.d";
inline constexpr const char* kCheckAssemblerOptions[] = {"-g", "--MD", kCheckDependencyFile};

// Opens a file of the compile's work directory for reading, by its bare name,
// never through a link and never by a path that another process could
// redirect: a descriptor that the caller closes, or -1.
using TWorkFileOpener = std::function<int(const std::string& name)>;

// Checks the object `objectName` (the compile's s.o), reached through `open`
// like every file the checks read, for the code style `style`. `sourceName` is the name the assembler gives the compile's source
// ("src.s"). An object that cannot be read, or whose code is longer than
// `maxCodeSize` bytes (one no engine takes), gives no finding.
// For a placed code (`target`), `arm7` is not asked on the ARM9.
TCodeCheckReport CheckCode(const TWorkFileOpener& open, const std::string& objectName, TCodeStyle style,
                           const std::string& sourceName, const TArm7Assembly& arm7, const TLineInfoAssembly& lineInfo,
                           std::uint64_t maxCodeSize, const TCodeTarget& target = TCodeTarget());

// Opens what every check needs (the decoder library) ahead of the first check,
// for a caller that has time to spare now (while the assembler runs), on any
// thread: a check made meanwhile waits for the opening under way. A check
// opens it itself otherwise.
void PrepareCodeChecks();
