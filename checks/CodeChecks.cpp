#include "checks/CodeChecks.h"

#include "checks/ArmCode.h"
#include "checks/ArmObject.h"
#include "checks/SourceLines.h"
#include "libraries/CapstoneLibrary.h"
#include "messages/AssemblerMessage.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <cstdio>
#include <memory>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>

namespace {

// Thumb branch relocations that elf.h does not name.
constexpr std::uint32_t kThumbJump11 = 102;
constexpr std::uint32_t kThumbJump8 = 103;

// r4-r9: where Nitro Hax keeps its own state while a code runs.
constexpr std::uint32_t kNitroHaxStateRegisters = 0x3F0;

const std::string kArm7 =
    "not an ARM7 (ARMv4T) instruction, but every engine runs codes on the ARM7TDMI";

// The word that must never reach Errors from here: it closes the error gate.
bool SafeForErrors(const std::string& text)
{
    return text.find("Error") == std::string::npos;
}

// A symbol named in a finding; one whose name would close the error gate is
// described instead.
std::string Named(const std::string& symbol)
{
    return SafeForErrors(symbol) ? "`" + symbol + "'" : "a symbol";
}

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::uint32_t WordAt(std::span<const std::uint8_t> code, std::uint64_t offset)
{
    std::uint32_t value = 0;
    for (std::uint64_t i = 0; i < 4 && offset + i < code.size(); ++i)
        value |= std::uint32_t(code[offset + i]) << (8 * i);
    return value;
}

bool IsBranchRelocation(std::uint32_t type)
{
    switch (type) {
    case R_ARM_PC24:
    case R_ARM_CALL:
    case R_ARM_JUMP24:
    case R_ARM_THM_PC22:
    case R_ARM_THM_JUMP24:
    case R_ARM_THM_JUMP19:
    case kThumbJump11:
    case kThumbJump8:
        return true;
    default:
        return false;
    }
}

// `regions` are in address order and do not overlap.
const TCodeRegion* RegionAt(const std::vector<TCodeRegion>& regions, std::uint64_t offset)
{
    auto after = std::upper_bound(regions.begin(), regions.end(), offset,
                                  [](std::uint64_t value, const TCodeRegion& region) { return value < region.Start; });
    if (after == regions.begin())
        return nullptr;
    const TCodeRegion& region = *std::prev(after);
    return offset < region.End ? &region : nullptr;
}

// A finding whose line is found from its offset once every check has run.
struct TPending {
    std::uint64_t Offset = 0;
    bool Data = false;  // a data word, not an instruction
    std::string Text;
};

std::string RelocationText(const TObjectRelocation& relocation, std::span<const std::uint8_t> code, bool data)
{
    const std::string name = Named(relocation.Symbol);
    if (relocation.Type == R_ARM_ABS32 && !relocation.Undefined && !relocation.Absolute) {
        const std::uint64_t value = WordAt(code, relocation.Offset) + (relocation.SectionSymbol ? 0 : relocation.SymbolValue);
        return "the word holds " + Hex(value & 0xFFFFFFFFu)
               + ", the offset of a label from the start of the code, not the address where the code runs; "
                 "use adr, or add the offset to pc";
    }
    if (IsBranchRelocation(relocation.Type) && !data) {
        if (relocation.Absolute)
            return "the branch to " + Hex(relocation.SymbolValue)
                   + " needs a linker, and none runs: it would branch to itself; load the address into a register "
                     "and bx to it (ldr r12, =" + Hex(relocation.SymbolValue)
                   + " / bx r12, with mov lr, pc before the bx for a call)";
        if (relocation.Undefined)
            return "the branch to " + name
                   + ", which is not defined, needs a linker, and none runs: it would branch to itself; define it "
                     "with .equ or .set, or load the address into a register and bx to it";
        return "the branch to " + name
               + " is left for a linker, and none runs (a .global label, or a switch between ARM and Thumb "
                 "state): it would branch to itself; branch through a register instead (adr to the label, plus 1 "
                 "for Thumb, then bx)";
    }
    if (relocation.Undefined)
        return name + " is not defined and no linker runs: the listing holds " + Hex(WordAt(code, relocation.Offset))
               + " in its place; define it with .equ or .set, or write the address as a literal number";
    return "a relocation against " + name
           + " is left for a linker, and none runs: the listing holds the unrelocated bytes; load the address "
             "from a literal number instead";
}

// "arm7.s:11: Error: selected processor does not support `blx r0' in ARM mode":
// line 11 of the check-only source and what the assembler says of it.
std::optional<std::pair<int, std::string>> Arm7Message(const std::string& line)
{
    const std::optional<TAssemblerMessage> message = ReadAssemblerMessage(line);
    if (!message || !message->Line || message->Severity != svError || message->File != kArm7SourceName)
        return std::nullopt;
    return std::make_pair(*message->Line, std::string(message->Body));
}

// Asks the assembler for the ARM7TDMI about each distinct instruction of
// `instructions` that `ask` picks, in a source of the checks' own: the user's
// files are never read again. Gives a finding for every instruction it refuses.
std::vector<TPending> Arm7Findings(const std::vector<TArmInstruction>& instructions, const TArm7Assembly& arm7,
                                   bool& cut)
{
    std::vector<TPending> findings;
    // Each distinct instruction once, with the line it has in the source.
    std::map<std::pair<bool, std::string>, int> lineOf;
    std::vector<std::vector<std::size_t>> asked(1);  // by line: the instructions written there
    std::string source = ".syntax unified\n";
    int line = 1;
    std::optional<bool> thumb;
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        const TArmInstruction& instruction = instructions[i];
        // A 32-bit Thumb encoding is named below, with its own advice: the
        // assembler often chose it by itself (ldr = becomes movw).
        if (!instruction.Decoded || instruction.ArmV4tKind || (instruction.Thumb && instruction.Size == 4))
            continue;
        const auto key = std::make_pair(instruction.Thumb, instruction.Text);
        auto found = lineOf.find(key);
        if (found == lineOf.end()) {
            if (thumb != instruction.Thumb) {
                thumb = instruction.Thumb;
                source += instruction.Thumb ? ".thumb\n" : ".arm\n";
                ++line;
            }
            source += instruction.Text + "\n";
            ++line;
            found = lineOf.emplace(key, line).first;
            asked.resize(static_cast<std::size_t>(line) + 1);
        }
        asked[static_cast<std::size_t>(found->second)].push_back(i);
    }
    if (lineOf.empty())
        return findings;

    const TArm7Messages messages = arm7(source);
    cut = messages.Cut;
    for (const std::string& message : messages.Lines) {
        const std::optional<std::pair<int, std::string>> said = Arm7Message(message);
        if (!said || said->first <= 0 || static_cast<std::size_t>(said->first) >= asked.size())
            continue;
        std::string text = kArm7;
        if (SafeForErrors(said->second))
            text += " (for the ARM7TDMI the assembler says: " + said->second + ")";
        for (const std::size_t i : asked[static_cast<std::size_t>(said->first)])
            findings.push_back({instructions[i].Offset, false, text});
    }
    return findings;
}

std::string RegisterList(std::uint32_t bits)
{
    std::string text;
    for (int r = 0; r < 16; ++r) {
        if ((bits & (1u << r)) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += "r" + std::to_string(r);
    }
    return text;
}

// A descriptor from the work file opener, closed when it goes.
class TOpenedFile {
public:
    TOpenedFile(const TWorkFileOpener& open, const std::string& name)
        : m_fd(open && !name.empty() ? open(name) : -1)
    {
    }
    ~TOpenedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TOpenedFile(const TOpenedFile&) = delete;
    TOpenedFile& operator=(const TOpenedFile&) = delete;

    int Get() const { return m_fd; }

private:
    int m_fd = -1;
};

}  // namespace

std::string FindingLine(const TCodeFinding& finding)
{
    if (finding.Line <= 0)
        return finding.File + ": warning: " + finding.Text;
    return finding.File + ":" + std::to_string(finding.Line) + ": warning: " + finding.Text;
}

TCodeCheckReport CheckCode(const TWorkFileOpener& open, const std::string& objectName, TCodeStyle style,
                           const std::string& sourceName, const TArm7Assembly& arm7, const TLineInfoAssembly& lineInfo,
                           std::uint64_t maxCodeSize, const TCodeTarget& target)
{
    TCodeCheckReport report;
    const std::optional<TArmObject> object = [&]() -> std::optional<TArmObject> {
        const TOpenedFile file(open, objectName);
        return ReadArmObject(file.Get(), maxCodeSize);
    }();
    if (!object)
        return report;
    const std::span<const std::uint8_t> code(object->Code);
    // Without the decoder there is nothing to check; that is said, not passed over.
    if (!CapstoneLibrary()) {
        report.Findings.push_back({sourceName, 0,
                                   std::string("the code checks did not run: the library ") + CapstoneLibraryName()
                                       + " could not be loaded"});
        return report;
    }

    std::vector<TCodeFinding> placed;
    std::vector<TPending> pending;

    std::vector<TArmInstruction> instructions;
    for (const TCodeRegion& region : object->Regions) {
        std::vector<TArmInstruction> decoded = DecodeRegion(code, region);
        instructions.insert(instructions.end(), std::make_move_iterator(decoded.begin()),
                            std::make_move_iterator(decoded.end()));
    }

    // Leftover relocations, undefined symbols and label addresses. A literal
    // pool word is named on the line of the ldr that loads it (the first one).
    // A placed code is linked: the linker applies them or names what it cannot.
    std::unordered_map<std::uint64_t, std::uint64_t> loaderOfLiteral;
    for (const TArmInstruction& instruction : instructions)
        if (instruction.LoadsLiteral)
            loaderOfLiteral.try_emplace(instruction.LiteralOffset, instruction.Offset);
    for (const TObjectRelocation& relocation : object->Relocations) {
        if (relocation.Type == R_ARM_V4BX || target.Placed)
            continue;
        const TCodeRegion* region = RegionAt(object->Regions, relocation.Offset);
        const bool data = !region || region->Kind == TCodeRegion::rkData;
        TPending finding{relocation.Offset, data, RelocationText(relocation, code, data)};
        if (data) {
            if (const auto loader = loaderOfLiteral.find(relocation.Offset); loader != loaderOfLiteral.end()) {
                finding.Offset = loader->second;
                finding.Data = false;
            }
        }
        pending.push_back(std::move(finding));
    }

    // Not an ARM7 instruction: the assembler for the ARM7TDMI decides. A code
    // made only of the ARM7TDMI's instruction kinds needs no asking, which
    // keeps the checks from costing a process. Its findings come first on a
    // line, before any other of the ARM7 kind.
    const bool onArm7 = !target.Placed || !target.Arm9;
    bool arm7Cut = false;
    if (arm7 && onArm7) {
        std::vector<TPending> refused = Arm7Findings(instructions, arm7, arm7Cut);
        pending.insert(pending.begin(), std::make_move_iterator(refused.begin()), std::make_move_iterator(refused.end()));
    }
    if (arm7Cut)
        placed.push_back({sourceName, 0,
                          "the assembler for the ARM7TDMI said more than is kept: instructions the ARM7 lacks may "
                          "be left out of these findings"});

    // Encodings the ARM7TDMI lacks that the assembler chose by itself (ldr =
    // in Thumb state becomes movw or mov.w): the check-only assembly, which
    // chooses for the ARM7TDMI, does not see them.
    for (const TArmInstruction& instruction : instructions)
        if (onArm7 && instruction.Decoded && instruction.BeyondArmV4t)
            pending.push_back({instruction.Offset, false,
                               kArm7 + " (the assembler made `" + instruction.Text
                                   + "' here; .cpu arm7tdmi at the top keeps it to the ARM7's instructions)"});

    // The ARM9's instruction set: the assembler works for it, but a .cpu or
    // .arch line, or a word written with .inst, goes past it.
    if (!onArm7)
        for (const TArmInstruction& instruction : instructions)
            if (instruction.Decoded && !instruction.Padding && instruction.BeyondArmV5te)
                pending.push_back({instruction.Offset, false,
                                   "not an ARM9 (ARMv5TE) instruction: the ARM946E-S does not have `" + instruction.Text
                                       + "' (ARMv6 or later, or Thumb-2)"});

    // The ARM7 has no system control coprocessor.
    if (onArm7)
        for (const TArmInstruction& instruction : instructions)
            if (instruction.Decoded && instruction.Cp15)
                pending.push_back({instruction.Offset, false,
                                   "`" + instruction.Text
                                       + "' reaches coprocessor 15, which only the ARM9 has: on the ARM7 it is an "
                                         "undefined instruction"});

    // The end: after the last instruction (alignment no-ops and the zero fill
    // of .org or .space aside) control must not fall through. Zero words
    // decode as andeq r0, r0, r0, which no code ends in on purpose.
    auto last = std::find_if(instructions.rbegin(), instructions.rend(), [](const TArmInstruction& instruction) {
        return instruction.Decoded && !instruction.Padding && !instruction.ZeroFill;
    });
    if (last == instructions.rend() && !instructions.empty())
        last = instructions.rbegin();
    if (last != instructions.rend() && !last->EndsCode)
        pending.push_back({last->Offset, false,
                           "the code does not end in a return: after this instruction it runs on into whatever "
                           "follows it; end it with bx lr, or pop {..., pc} after a push {..., lr}"});

    // The entry state.
    const TCodeRegion* entry = RegionAt(object->Regions, 0);
    if (entry && entry->Kind == TCodeRegion::rkThumb) {
        report.Entry = ceThumb;
        if (style != csNitroHax && !target.Placed)
            pending.push_back({0, false,
                               "the code starts in Thumb state, but this engine enters it in ARM state; start in "
                               "ARM state and switch with add r0, pc, #1 and bx r0 into the Thumb part"});
    }

    // Nitro Hax keeps its state in r4-r9 and saves only r12 around a code: a
    // register written there must be pushed first and popped again.
    if (style == csNitroHax && !target.Placed) {
        std::uint32_t saved = 0;
        std::uint32_t restored = 0;
        for (const TArmInstruction& instruction : instructions) {
            saved |= instruction.SavedRegisters;
            restored |= instruction.RestoredRegisters;
        }
        std::uint32_t flagged = saved & restored;
        for (const TArmInstruction& instruction : instructions) {
            // mov r8, r8 changes nothing; the assembler pads Thumb code with it.
            if (instruction.Padding)
                continue;
            const std::uint32_t unsaved = instruction.WrittenCoreRegisters & kNitroHaxStateRegisters & ~flagged;
            if (unsaved == 0)
                continue;
            flagged |= unsaved;
            const bool one = (unsaved & (unsaved - 1)) == 0;
            pending.push_back({instruction.Offset, false,
                               RegisterList(unsaved) + (one ? " is" : " are")
                                   + " written here but not saved: Nitro Hax keeps its own state in r4-r9; push "
                                     "first and pop before the return (push {r4, lr} ... pop {r4, pc})"});
        }
    }

    // A hooked routine is called by the game: it must come back through the
    // lr it was called with.
    if (target.Placed && target.Hooked) {
        constexpr std::uint32_t kLr = 1u << 14;
        constexpr std::uint32_t kPc = 1u << 15;
        bool lrSaved = false;
        bool lrOverwritten = false;
        for (const TArmInstruction& instruction : instructions) {
            if (!instruction.Decoded || instruction.Padding)
                continue;
            const bool returnsThroughLr = instruction.Text == "bx lr" || instruction.Text == "mov pc, lr";
            if (returnsThroughLr && lrOverwritten)
                pending.push_back({instruction.Offset, false,
                                   "the routine returns through lr, which a call before overwrote: it does not "
                                   "return to its caller in the game; push {lr} first and return with pop {pc}"});
            if ((instruction.RestoredRegisters & kPc) != 0 && !lrSaved)
                pending.push_back({instruction.Offset, false,
                                   "pc is popped, but lr was never pushed: the routine does not return to its caller "
                                   "in the game; push {..., lr} at its start"});
            if ((instruction.SavedRegisters & kLr) != 0)
                lrSaved = true;
            if ((instruction.RestoredRegisters & kLr) != 0)
                lrOverwritten = false;
            else if ((instruction.WrittenCoreRegisters & kLr) != 0 && !lrSaved)
                lrOverwritten = true;
        }
    }

    if (!pending.empty()) {
        std::unique_ptr<TSourceLines> lines;
        if (lineInfo)
            if (const std::optional<TLineInfoFiles> files = lineInfo(std::any_of(
                    pending.begin(), pending.end(), [](const TPending& finding) { return finding.Data; }))) {
                const TOpenedFile lineObject(open, files->Object);
                const TOpenedFile listing(open, files->Listing);
                lines = std::make_unique<TSourceLines>(lineObject.Get(), listing.Get(), sourceName);
            }
        for (TPending& finding : pending) {
            std::optional<TSourcePlace> place;
            if (lines)
                place = finding.Data ? lines->OfData(finding.Offset) : lines->OfInstruction(finding.Offset);
            TCodeFinding done;
            done.File = place && !place->File.empty() ? place->File : sourceName;
            done.Line = place ? place->Line : 0;
            done.Text = std::move(finding.Text);
            placed.push_back(std::move(done));
        }
    }

    // In source order; one line per finding, and one ARM7 finding per line.
    // A finding is known by its place and text, an ARM7 finding by its place.
    std::set<std::tuple<std::string, int, std::string>> kept;
    std::stable_sort(placed.begin(), placed.end(), [&](const TCodeFinding& a, const TCodeFinding& b) {
        return std::make_tuple(a.File != sourceName, a.File, a.Line)
               < std::make_tuple(b.File != sourceName, b.File, b.Line);
    });
    for (TCodeFinding& finding : placed) {
        // A file whose name would close the error gate is not named; the
        // finding then stands for the whole source.
        if (!SafeForErrors(finding.File)) {
            finding.File = sourceName;
            finding.Line = 0;
        }
        const bool arm7Finding = finding.Text.rfind(kArm7, 0) == 0;
        if (kept.emplace(finding.File, finding.Line, arm7Finding ? kArm7 : finding.Text).second)
            report.Findings.push_back(std::move(finding));
    }
    return report;
}

void PrepareCodeChecks()
{
    CapstoneLibrary();
}
