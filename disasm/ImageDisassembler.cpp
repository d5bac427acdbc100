#include "disasm/ImageDisassembler.h"

#include "disasm/InstructionRules.h"
#include "libraries/CapstoneLibrary.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class TMode : std::uint8_t { Arm, Thumb };

enum class TBranch : std::uint8_t { None, SameMode, Call, Exchange };

// Small and free of allocations: 16,384 of them for a 64 KiB image. The text
// Capstone printed lives in the disassembler's arena.
struct TItem {
    std::uint32_t Offset = 0;
    std::uint32_t Target = 0;        // of a branch: image offset it reaches (wraps below 0)
    std::uint32_t Text = 0;          // mnemonic, then operands, in the arena
    std::uint16_t MnemonicSize = 0;  // 0: no text (data Capstone did not read)
    std::uint16_t OperandsSize = 0;
    std::uint16_t Id = 0;
    std::uint8_t Size = 0;
    TMode Mode = TMode::Arm;
    bool Instruction = false;        // false: data; its text, if any, is a note
    bool Pending = false;            // an ARM word left unread until the flow is known
    TBranch Branch = TBranch::None;
};

struct TLabel {
    std::uint8_t Kind = 0;     // sub_, loop_, skip_
    std::uint32_t Number = 0;  // 0: no label
};

// One Capstone handle for one mode, closed on every path.
class TCapstone {
public:
    explicit TCapstone(TMode mode)
        : m_capstone(CapstoneLibrary())
    {
        if (!m_capstone)
            throw std::runtime_error(std::string("the disassembler library ") + CapstoneLibraryName()
                                     + " could not be loaded");
        if (m_capstone->cs_open(CS_ARCH_ARM, mode == TMode::Thumb ? CS_MODE_THUMB : CS_MODE_ARM, &m_handle) != CS_ERR_OK)
            throw std::runtime_error("the disassembler library could not start");
        m_insn = m_capstone->cs_malloc(m_handle);
        if (!m_insn) {
            m_capstone->cs_close(&m_handle);
            throw std::runtime_error("the disassembler library could not start");
        }
    }
    ~TCapstone()
    {
        m_capstone->cs_free(m_insn, 1);
        m_capstone->cs_close(&m_handle);
    }
    TCapstone(const TCapstone&) = delete;
    TCapstone& operator=(const TCapstone&) = delete;

    // The instruction in exactly `size` bytes at `offset`, or nullptr.
    const cs_insn* Decode(const std::uint8_t* bytes, std::size_t size, std::uint32_t offset)
    {
        const std::uint8_t* code = bytes;
        std::size_t left = size;
        std::uint64_t address = offset;
        if (!m_capstone->cs_disasm_iter(m_handle, &code, &left, &address, m_insn) || m_insn->size != size)
            return nullptr;
        return m_insn;
    }

private:
    const TCapstoneLibrary* m_capstone = nullptr;
    csh m_handle = 0;
    cs_insn* m_insn = nullptr;
};

std::uint32_t LoadWord(std::span<const std::uint8_t> image, std::uint32_t offset)
{
    return std::uint32_t(image[offset]) | std::uint32_t(image[offset + 1]) << 8
           | std::uint32_t(image[offset + 2]) << 16 | std::uint32_t(image[offset + 3]) << 24;
}

std::uint16_t LoadHalf(std::span<const std::uint8_t> image, std::uint32_t offset)
{
    return std::uint16_t(image[offset] | image[offset + 1] << 8);
}

bool IsBranchId(unsigned id)
{
    return id == ARM_INS_B || id == ARM_INS_BL || id == ARM_INS_BLX;
}

// "#0x1234", or "#8" below ten, as Capstone prints an absolute branch target.
std::optional<std::uint32_t> BranchTarget(std::string_view operands)
{
    if (operands.size() < 2 || operands[0] != '#')
        return std::nullopt;
    const bool hex = operands.substr(1, 2) == "0x";
    const char* begin = operands.data() + (hex ? 3 : 1);
    const char* end = operands.data() + operands.size();
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (error != std::errc() || next != end || begin == end)
        return std::nullopt;
    return std::uint32_t(value);
}

bool IsArmImmediate(std::uint32_t value)
{
    for (unsigned rotation = 0; rotation < 32; rotation += 2) {
        const std::uint32_t rotated = rotation == 0 ? value : (value << rotation | value >> (32 - rotation));
        if (rotated < 256)
            return true;
    }
    return false;
}

class TDisassembler {
public:
    TDisassembler(std::span<const std::uint8_t> image, const TImageDisassemblyOptions& options)
        : m_image(image)
        , m_size(std::uint32_t(image.size()))
        , m_wordSized(image.size() % 4 == 0)
        , m_options(options)
    {
        for (const TImageEntry& entry : options.Entries) {
            if (entry.Offset >= m_size || entry.Offset % (entry.Thumb ? 2 : 4) != 0)
                continue;
            m_starts[entry.Offset] = entry.Thumb ? TMode::Thumb : TMode::Arm;
            m_entryComments[entry.Offset] = entry.Comment;
        }
        if (m_starts.empty())
            m_starts[0] = options.ThumbEntry ? TMode::Thumb : TMode::Arm;
    }

    void Run(std::string& out, std::string_view heading)
    {
        // Entry points found in one pass change what the next pass decodes;
        // the set of them only grows, so this ends.
        for (int pass = 0; pass < 8; ++pass) {
            Decode();
            if (!FindModeEntries())
                break;
        }
        MarkUnreachedAsData();
        MergeThumbLiterals();
        PlanLiteralPools();
        PlanLabels();
        Emit(out, heading);
    }

private:
    void Decode()
    {
        m_items.clear();
        m_arena.clear();
        std::fill(m_localDecoded.begin(), m_localDecoded.end(), TLocalDecoded{});
        m_items.reserve(m_size / 4 + 16);
        m_arena.reserve(std::size_t(m_size) * 6);
        // Bytes before the first entry: data, read as ARM words.
        DecodeData(0, m_starts.begin()->first);
        for (auto start = m_starts.begin(); start != m_starts.end(); ++start) {
            const auto next = std::next(start);
            const std::uint32_t end = next == m_starts.end() ? m_size : next->first;
            if (start->second == TMode::Thumb)
                DecodeThumb(start->first, end);
            else
                DecodeArm(start->first, end);
        }
        ReadReachedWords();
    }

    std::string_view Mnemonic(const TItem& item) const
    {
        return std::string_view(m_arena).substr(item.Text, item.MnemonicSize);
    }
    std::string_view Operands(const TItem& item) const
    {
        return std::string_view(m_arena).substr(item.Text + item.MnemonicSize, item.OperandsSize);
    }

    void SetText(TItem& item, std::string_view mnemonic, std::string_view operands)
    {
        item.Text = std::uint32_t(m_arena.size());
        item.MnemonicSize = std::uint16_t(mnemonic.size());
        item.OperandsSize = std::uint16_t(operands.size());
        m_arena += mnemonic;
        m_arena += operands;
    }

    TItem MakeData(std::uint32_t offset, std::uint8_t size, TMode mode, const cs_insn* note = nullptr)
    {
        TItem item;
        item.Offset = offset;
        item.Size = size;
        item.Mode = mode;
        if (note)
            SetText(item, note->mnemonic, note->op_str);
        return item;
    }

    void AddData(std::uint32_t offset, std::uint8_t size, TMode mode, const cs_insn* note = nullptr)
    {
        m_items.push_back(MakeData(offset, size, mode, note));
    }

    void AddBytes(std::uint32_t from, std::uint32_t to, TMode mode)
    {
        for (std::uint32_t offset = from; offset < to; ++offset)
            AddData(offset, 1, mode);
    }

    void AddInstruction(const cs_insn& insn, std::uint32_t offset, TMode mode)
    {
        m_items.push_back(MakeInstruction(insn, offset, mode));
    }

    TItem MakeInstruction(const cs_insn& insn, std::uint32_t offset, TMode mode)
    {
        TItem item;
        item.Offset = offset;
        item.Size = std::uint8_t(insn.size);
        item.Mode = mode;
        item.Instruction = true;
        item.Id = std::uint16_t(insn.id);
        if (IsBranchId(insn.id)) {
            if (const std::optional<std::uint32_t> target = BranchTarget(insn.op_str)) {
                item.Target = *target;
                item.Branch = insn.id == ARM_INS_B ? TBranch::SameMode
                              : (insn.id == ARM_INS_BLX) ? TBranch::Exchange
                                                         : TBranch::Call;
            }
        }
        if (mode == TMode::Thumb && insn.id == ARM_INS_ADR) {
            // Capstone shows the offset; the assembler reads "adr" with an
            // address. The same instruction, spelled so that it reassembles:
            const std::string_view operands = insn.op_str;
            const std::string registerName(operands.substr(0, operands.find(',')));
            SetText(item, "add",
                    registerName + ", pc, #" + std::to_string((LoadHalf(m_image, offset) & 0xFFu) * 4));
        } else {
            SetText(item, insn.mnemonic, insn.op_str);
        }
        return item;
    }

    void DecodeArm(std::uint32_t from, std::uint32_t to)
    {
        std::uint32_t offset = from;
        const std::uint32_t aligned = std::min(to, (from + 3) & ~3u);
        AddBytes(offset, aligned, TMode::Arm);
        offset = aligned;
        for (; offset + 4 <= to; offset += 4) {
            const std::uint32_t word = LoadWord(m_image, offset);
            if (!ArmWordMayReassemble(word)) {
                AddData(offset, 4, TMode::Arm);
            } else if ((word & 0x0E000000u) == 0x0A000000u) {
                // B, BL and BLX are read at once: their targets lead the flow.
                m_items.push_back(ReadArmWord(offset, word));
            } else {
                TItem item;
                item.Offset = offset;
                item.Size = 4;
                item.Pending = true;
                m_items.push_back(item);
            }
        }
        AddBytes(offset, to, TMode::Arm);
    }

    void DecodeData(std::uint32_t from, std::uint32_t to)
    {
        std::uint32_t offset = from;
        for (; offset + 4 <= to && offset % 4 == 0; offset += 4)
            AddData(offset, 4, TMode::Arm);
        AddBytes(offset, to, TMode::Arm);
    }

    TItem ReadArmWord(std::uint32_t offset, std::uint32_t word)
    {
        // Code repeats itself, within a code and from code to code; a word
        // decodes the same wherever it stands, but for a branch, whose text
        // holds its target.
        const bool branch = (word & 0x0E000000u) == 0x0A000000u;
        if (branch)
            return ArmBranch(offset, word);
        const std::uint32_t hash = word ^ (word >> 13) ^ (word >> 22);
        // This image's own words first: their text is in the arena already.
        TLocalDecoded& local = m_localDecoded[hash % m_localDecoded.size()];
        if (!branch && local.Known && local.Word == word) {
            TItem item = local.Item;
            item.Offset = offset;
            return item;
        }
        TDecoded& cached = m_handles.Decoded[hash % m_handles.Decoded.size()];
        if (!branch && cached.Known && cached.Word == word) {
            TItem item;
            item.Offset = offset;
            item.Size = 4;
            item.Mode = TMode::Arm;
            item.Instruction = cached.Instruction;
            item.Id = cached.Id;
            if (cached.MnemonicSize != 0)
                SetText(item, std::string_view(cached.Text).substr(0, cached.MnemonicSize),
                        std::string_view(cached.Text).substr(cached.MnemonicSize));
            local = TLocalDecoded{word, true, item};
            return item;
        }
        const cs_insn* insn = m_arm.Decode(m_image.data() + offset, 4, offset);
        const TItem item = insn && ArmWordReassembles(insn->id, word)
                               ? MakeInstruction(*insn, offset, TMode::Arm)
                               : MakeData(offset, 4, TMode::Arm, insn);
        if (!branch) {
            cached.Word = word;
            cached.Known = true;
            cached.Instruction = item.Instruction;
            cached.Id = item.Id;
            cached.MnemonicSize = item.MnemonicSize;
            cached.Text.assign(m_arena, item.Text, std::size_t(item.MnemonicSize) + item.OperandsSize);
            local = TLocalDecoded{word, true, item};
        }
        return item;
    }

    // B, BL and BLX <label> read from their fields, as Capstone names them:
    // every such word is one, and its text is a label or a target anyway.
    TItem ArmBranch(std::uint32_t offset, std::uint32_t word)
    {
        static constexpr std::string_view kConditions[] = {"eq", "ne", "hs", "lo", "mi", "pl", "vs", "vc",
                                                           "hi", "ls", "ge", "lt", "gt", "le", "",   ""};
        const std::uint32_t condition = word >> 28;
        const bool exchange = condition == 0xF;
        const bool link = exchange || (word & 0x01000000u) != 0;
        TItem item;
        item.Offset = offset;
        item.Size = 4;
        item.Mode = TMode::Arm;
        item.Instruction = true;
        item.Id = std::uint16_t(exchange ? ARM_INS_BLX : link ? ARM_INS_BL : ARM_INS_B);
        item.Branch = exchange ? TBranch::Exchange : link ? TBranch::Call : TBranch::SameMode;
        const std::int32_t displacement = std::int32_t(word << 8) >> 6;
        item.Target = offset + 8 + std::uint32_t(displacement) + (exchange ? (word >> 23 & 2u) : 0u);
        std::string mnemonic = exchange ? "blx" : link ? "bl" : "b";
        if (!exchange)
            mnemonic += kConditions[condition];
        SetText(item, mnemonic, {});
        return item;
    }

    // Reads the pending ARM words that the flow reaches, from the entry points
    // and the branch targets on; those after a return or an unconditional
    // branch that nothing reaches stay data, unread. Most of a table or of
    // literals then never costs a decode.
    void ReadReachedWords()
    {
        const std::vector<bool> reached = ReachedItems();
        bool flowing = true;
        bool jumpTable = false;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            flowing = flowing || reached[i];
            TItem& item = m_items[i];
            if (item.Pending)
                item = flowing ? ReadArmWord(item.Offset, LoadWord(m_image, item.Offset))
                               : MakeData(item.Offset, 4, TMode::Arm);
            if (!FlowsOn(i, jumpTable))
                flowing = false;
        }
    }

    bool IsArmBranchWord(const TItem& item) const
    {
        return item.Mode == TMode::Arm && item.Size == 4
               && (LoadWord(m_image, item.Offset) & 0x0E000000u) == 0x0A000000u;
    }

    // Whether the item after `index` runs after it: not after a return or an
    // unconditional branch, but for a jump table, "add pc, pc, rX, lsl #2"
    // followed by branches, every one of which is reached.
    bool FlowsOn(std::size_t index, bool& jumpTable) const
    {
        const TItem& item = m_items[index];
        const bool branch = IsArmBranchWord(item);
        jumpTable = jumpTable && branch;
        if (item.Instruction && item.Mode == TMode::Arm
            && (LoadWord(m_image, item.Offset) & 0x0FEFF010u) == 0x008FF000u) {
            jumpTable = true;
            return true;
        }
        if (jumpTable && index + 1 < m_items.size() && IsArmBranchWord(m_items[index + 1]))
            return true;
        return !EndsFlow(item);
    }

    // Items that an entry point or a branch leads to.
    std::vector<bool> ReachedItems() const
    {
        std::vector<bool> reached(m_items.size(), false);
        for (const auto& [offset, mode] : m_starts)
            if (const TItem* item = ItemAt(offset))
                reached[std::size_t(item - m_items.data())] = true;
        for (const TItem& item : m_items)
            if (item.Branch != TBranch::None && item.Target < m_size)
                if (const TItem* target = ItemAt(item.Target))
                    reached[std::size_t(target - m_items.data())] = true;
        return reached;
    }

    void DecodeThumb(std::uint32_t from, std::uint32_t to)
    {
        std::uint32_t offset = from;
        if (offset % 2 != 0 && offset < to)
            AddData(offset++, 1, TMode::Thumb);
        while (offset + 2 <= to) {
            const std::uint16_t first = LoadHalf(m_image, offset);
            const bool secondPresent = offset + 4 <= to;
            const std::uint16_t second = secondPresent ? LoadHalf(m_image, offset + 2) : 0;
            const unsigned size = ThumbCodeSize(first, second, secondPresent);
            // IT and the hints are left to Capstone never: it would carry an
            // IT block's conditions on to the instructions after it.
            const cs_insn* insn = size != 0 && (first & 0xFF00u) != 0xBF00u
                                      ? m_thumb.Decode(m_image.data() + offset, size, offset)
                                      : nullptr;
            const std::uint32_t code = size == 4 ? std::uint32_t(first) << 16 | second : first;
            // A Thumb PC-relative load wants a word-aligned section, which
            // the assembler pads to a word: in an image of another size it
            // stays data, and a Thumb code keeps its code section.
            if (insn && ThumbCodeReassembles(insn->id, code, size)
                && !(insn->id == ARM_INS_LDR && (first & 0xF800u) == 0x4800u && !m_wordSized)) {
                AddInstruction(*insn, offset, TMode::Thumb);
                offset += size;
            } else {
                AddData(offset, 2, TMode::Thumb);
                offset += 2;
            }
        }
        AddBytes(offset, to, TMode::Thumb);
    }

    bool AddStart(std::uint32_t offset, TMode mode)
    {
        if (offset >= m_size || m_starts.count(offset) != 0)
            return false;
        if ((mode == TMode::Arm && offset % 4 != 0) || (mode == TMode::Thumb && offset % 2 != 0))
            return false;
        m_starts[offset] = mode;
        return true;
    }

    const TItem* ItemAt(std::uint32_t offset) const
    {
        const auto found = std::lower_bound(m_items.begin(), m_items.end(), offset,
                                            [](const TItem& item, std::uint32_t value) { return item.Offset < value; });
        return found != m_items.end() && found->Offset == offset ? &*found : nullptr;
    }

    // Where a BLX, a "bx pc" or an "add rX, pc, #odd" followed by "bx rX"
    // enters the other state at a known offset.
    bool FindModeEntries()
    {
        bool added = false;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const TItem& item = m_items[i];
            if (!item.Instruction)
                continue;
            if (item.Branch == TBranch::Exchange && item.Target < m_size)
                added |= AddStart(item.Target, item.Mode == TMode::Arm ? TMode::Thumb : TMode::Arm);
            if (item.Mode == TMode::Thumb && item.Size == 2 && LoadHalf(m_image, item.Offset) == 0x4778u)
                added |= AddStart((item.Offset + 4) & ~3u, TMode::Arm);
            if (item.Mode == TMode::Arm && item.Id == ARM_INS_ADD) {
                const std::uint32_t word = LoadWord(m_image, item.Offset);
                if ((word & 0x0FFF0000u) != 0x028F0000u)
                    continue;
                const std::uint32_t rotation = 2 * ((word >> 8) & 0xFu);
                const std::uint32_t value = word & 0xFFu;
                const std::uint32_t immediate = rotation == 0 ? value : (value >> rotation | value << (32 - rotation));
                const std::uint32_t address = item.Offset + 8 + immediate;
                const std::uint32_t reg = (word >> 12) & 0xFu;
                if (address % 2 == 0)
                    continue;
                for (std::size_t j = i + 1; j < m_items.size() && j <= i + 4; ++j) {
                    const TItem& next = m_items[j];
                    if (!next.Instruction || next.Mode != TMode::Arm)
                        break;
                    const std::uint32_t nextWord = LoadWord(m_image, next.Offset);
                    if ((nextWord & 0x0FFFFFD0u) == 0x012FFF10u && (nextWord & 0xFu) == reg) {
                        // Code jumps on past its bx; anything else is no entry we can trust.
                        if (address - 1 > next.Offset)
                            added |= AddStart(address - 1, TMode::Thumb);
                        break;
                    }
                }
            }
        }
        return added;
    }

    // True for an instruction after which the next one never runs: an
    // unconditional branch, return or load of pc.
    bool EndsFlow(const TItem& item) const
    {
        if (!item.Instruction)
            return false;
        if (item.Mode == TMode::Thumb) {
            const std::uint16_t half = LoadHalf(m_image, item.Offset);
            return item.Size == 2
                   && ((half & 0xF800u) == 0xE000u            // b
                       || (half & 0xFF87u) == 0x4700u         // bx
                       || (half & 0xFF00u) == 0xBD00u         // pop {..., pc}
                       || (half & 0xFF87u) == 0x4687u);       // mov pc, rX
        }
        const std::uint32_t word = LoadWord(m_image, item.Offset);
        if ((word >> 28) != 0xE)
            return false;
        if ((word & 0x0F000000u) == 0x0A000000u || (word & 0x0FFFFFF0u) == 0x012FFF10u)
            return true;                                           // b, bx
        if ((word & 0x0E108000u) == 0x08108000u)
            return true;                                           // ldm with pc
        if ((word & 0x0C10F000u) == 0x0410F000u)
            return true;                                           // ldr pc
        return (word & 0x0C00F000u) == 0x0000F000u && ((word >> 21) & 0xCu) != 0x8u;  // data processing into pc
    }

    // Words after a return or an unconditional branch that no branch reaches
    // are data: a table or literals after the code, shown as such.
    void MarkUnreachedAsData()
    {
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<bool> reached = ReachedItems();
            bool flowing = true;
            bool jumpTable = false;
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                TItem& item = m_items[i];
                flowing = flowing || reached[i];
                if (!flowing && item.Instruction) {
                    item.Instruction = false;
                    item.Branch = TBranch::None;
                }
                if (!FlowsOn(i, jumpTable))
                    flowing = false;
            }
        }
    }

public:
    // The assembler pads a code section to the alignment its instructions
    // need (a word for ARM code, a halfword for Thumb code); an image of
    // another size is kept exact in a section that holds no code.
    bool NeedsUnpaddedSection() const
    {
        if (m_wordSized)
            return false;
        for (const TItem& item : m_items)
            if (item.Instruction && (item.Mode == TMode::Arm || m_size % 2 != 0))
                return true;
        return m_size % 2 != 0 && ThumbEntryOnData();
    }

private:
    bool ThumbEntryOnData() const
    {
        return !m_items.empty() && m_items.front().Offset == 0 && !m_items.front().Instruction
               && m_items.front().Size == 2 && m_items.front().Mode == TMode::Thumb && m_starts.begin()->first == 0
               && m_starts.begin()->second == TMode::Thumb;
    }

    // The word a Thumb "ldr rX, [pc, #imm]" reaches.
    std::optional<std::uint32_t> ThumbLiteralTarget(const TItem& item) const
    {
        if (!item.Instruction || item.Mode != TMode::Thumb || item.Size != 2)
            return std::nullopt;
        const std::uint16_t half = LoadHalf(m_image, item.Offset);
        if ((half & 0xF800u) != 0x4800u)
            return std::nullopt;
        const std::uint32_t target = ((item.Offset + 4) & ~3u) + (half & 0xFFu) * 4;
        if (target + 4 > m_size)
            return std::nullopt;
        return target;
    }

    // The two halfwords of data a Thumb literal load reaches are one word:
    // a pool entry, shown as .word.
    void MergeThumbLiterals()
    {
        std::vector<std::uint32_t> targets;
        for (const TItem& item : m_items)
            if (const std::optional<std::uint32_t> target = ThumbLiteralTarget(item))
                targets.push_back(*target);
        if (targets.empty())
            return;
        std::sort(targets.begin(), targets.end());
        std::vector<TItem> merged;
        merged.reserve(m_items.size());
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const TItem& item = m_items[i];
            if (i + 1 < m_items.size() && std::binary_search(targets.begin(), targets.end(), item.Offset)
                && item.Mode == TMode::Thumb && !item.Instruction && item.Size == 2 && m_items[i + 1].Size == 2
                && !m_items[i + 1].Instruction && m_items[i + 1].Mode == TMode::Thumb
                && m_starts.count(item.Offset + 2) == 0) {
                merged.push_back(MakeData(item.Offset, 4, TMode::Thumb));
                ++i;
                continue;
            }
            merged.push_back(item);
        }
        m_items = std::move(merged);
    }

    // Values "ldr rX, =value" in Thumb state gives the Thumb-2 moves for:
    // 16 bits, or a modified immediate of the value or of its inverse.
    static bool IsThumbMoveImmediate(std::uint32_t value)
    {
        if (value <= 0xFFFFu)
            return true;
        const auto modified = [](std::uint32_t v) {
            const std::uint32_t low = v & 0xFFu;
            if (v == (low | low << 16) || v == (low << 8 | low << 24) || v == low * 0x01010101u)
                return true;
            for (unsigned rotation = 8; rotation < 32; ++rotation) {
                const std::uint32_t back = v << rotation | v >> (32 - rotation);  // undo a right rotation
                if (back >= 0x80u && back <= 0xFFu)
                    return true;
            }
            return false;
        };
        return modified(value) || modified(~value);
    }

    // A PC-relative word load, "ldr rX, [pc, #imm]" in either state,
    // reaching a word further on: its offset, or nothing.
    std::optional<std::uint32_t> LiteralOf(const TItem& item) const
    {
        if (item.Mode == TMode::Thumb && item.Id == ARM_INS_LDR)
            return ThumbLiteralTarget(item);
        if (!item.Instruction || item.Mode != TMode::Arm || item.Id != ARM_INS_LDR)
            return std::nullopt;
        const std::uint32_t word = LoadWord(m_image, item.Offset);
        if ((word & 0x0F7F0000u) != 0x051F0000u)
            return std::nullopt;
        // The assembler writes a zero offset as "[pc, #-0]": "[pc]", with the
        // add bit, would come back otherwise.
        const std::uint32_t displacement = word & 0xFFFu;
        const bool adds = (word & (1u << 23)) != 0;
        if ((adds && displacement == 0) || (displacement & 3u) != 0)
            return std::nullopt;
        const std::int64_t target = std::int64_t(item.Offset) + 8 + (adds ? 1 : -1) * std::int64_t(displacement);
        if (target <= std::int64_t(item.Offset) || target + 4 > std::int64_t(m_size))
            return std::nullopt;
        return std::uint32_t(target);
    }

    // "ldr rX, =value" for loads whose literals the assembler would place,
    // at a ".ltorg" where the words stand, in the same order: for each run of
    // loaded words, the loads that reach it must all follow the previous pool,
    // their distinct values in order of first use must be exactly the run's
    // words, and no value may fit a MOV or MVN (the assembler would use that).
    void PlanLiteralPools()
    {
        m_poolAt.assign(m_items.size(), false);
        m_poolWord.assign(m_items.size(), false);
        m_literal.assign(m_items.size(), false);

        // Every load with the word it reaches, by that word's offset.
        std::vector<std::pair<std::uint32_t, std::size_t>> loads;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (const std::optional<std::uint32_t> target = LiteralOf(m_items[i]))
                loads.emplace_back(*target, i);
        if (loads.empty())
            return;
        std::sort(loads.begin(), loads.end());

        // The ARM words that loads reach, as item indexes, in order.
        std::vector<std::size_t> targets;
        for (const auto& [offset, load] : loads) {
            const TItem* target = ItemAt(offset);
            if (!target || target->Size != 4 || (target->Mode == TMode::Thumb && target->Instruction))
                continue;
            targets.push_back(std::size_t(target - m_items.data()));
        }
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());

        std::uint32_t poolEnd = 0;  // loads before this went to an earlier pool
        for (std::size_t first = 0; first < targets.size();) {
            std::size_t last = first;
            while (last + 1 < targets.size() && targets[last + 1] == targets[last] + 1
                   && m_items[targets[last + 1]].Offset == m_items[targets[last]].Offset + 4)
                ++last;
            const std::uint32_t runStart = m_items[targets[first]].Offset;
            const std::uint32_t runEnd = m_items[targets[last]].Offset + 4;
            if (TryPool(loads, targets[first], targets[last], runStart, runEnd, poolEnd))
                poolEnd = runEnd;
            first = last + 1;
        }
    }

    bool TryPool(const std::vector<std::pair<std::uint32_t, std::size_t>>& loads, std::size_t firstItem,
                 std::size_t lastItem, std::uint32_t runStart, std::uint32_t runEnd, std::uint32_t poolEnd)
    {
        // The loads that reach the run, in the order the assembler meets them.
        std::vector<std::size_t> reaching;
        for (auto it = std::lower_bound(loads.begin(), loads.end(), std::make_pair(runStart, std::size_t(0)));
             it != loads.end() && it->first < runEnd; ++it)
            reaching.push_back(it->second);
        std::sort(reaching.begin(), reaching.end());

        std::vector<std::uint32_t> firstUse;
        std::vector<std::size_t> members;
        for (const std::size_t load : reaching) {
            const std::uint32_t target = *LiteralOf(m_items[load]);
            const std::uint32_t offset = m_items[load].Offset;
            if (offset < poolEnd || offset >= runStart)
                return false;
            const std::uint32_t value = LoadWord(m_image, target);
            if (m_items[load].Mode == TMode::Arm ? IsArmImmediate(value) || IsArmImmediate(~value)
                                                 : IsThumbMoveImmediate(value))
                return false;
            const std::size_t slot = (target - runStart) / 4;
            const auto seen = std::find(firstUse.begin(), firstUse.end(), value);
            if (seen == firstUse.end()) {
                if (slot != firstUse.size())
                    return false;
                firstUse.push_back(value);
            } else if (std::size_t(seen - firstUse.begin()) != slot) {
                return false;
            }
            members.push_back(load);
        }
        if (firstUse.size() != lastItem - firstItem + 1)
            return false;
        for (const std::size_t load : members)
            m_literal[load] = true;
        m_poolAt[firstItem] = true;
        for (std::size_t i = firstItem; i <= lastItem; ++i)
            m_poolWord[i] = true;
        return true;
    }

    // Branches to an instruction of the right state inside the image get a
    // label; "loop_N" when reached from below, "sub_N" for calls, "skip_N".
    // The item that branch `index` may name by a label: an emitted
    // instruction in the state the branch arrives in.
    std::optional<std::size_t> LabelledTarget(std::size_t index) const
    {
        const TItem& item = m_items[index];
        if (item.Branch == TBranch::None || item.Target >= m_size || m_poolWord[index])
            return std::nullopt;
        const TItem* target = ItemAt(item.Target);
        if (!target || m_poolWord[std::size_t(target - m_items.data())])
            return std::nullopt;
        const TMode wanted = item.Branch == TBranch::Exchange
                                 ? (item.Mode == TMode::Arm ? TMode::Thumb : TMode::Arm)
                                 : item.Mode;
        if (target->Mode != wanted || !target->Instruction)
            return std::nullopt;
        return std::size_t(target - m_items.data());
    }

    void PlanLabels()
    {
        m_labels.assign(m_items.size(), TLabel{});
        std::vector<std::uint8_t> kinds(m_items.size(), 0);
        enum : std::uint8_t { kReached = 1, kLoop = 2, kCall = 4 };
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const std::optional<std::size_t> index = LabelledTarget(i);
            if (!index)
                continue;
            const TItem& item = m_items[i];
            kinds[*index] |= std::uint8_t(kReached | (item.Branch != TBranch::SameMode ? kCall : 0)
                                          | (item.Target <= item.Offset ? kLoop : 0));
        }
        std::uint32_t counts[3] = {0, 0, 0};
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (!(kinds[i] & kReached))
                continue;
            const std::uint8_t kind = (kinds[i] & kCall) ? 0 : (kinds[i] & kLoop) ? 1 : 2;
            m_labels[i] = TLabel{kind, ++counts[kind]};
        }
    }

    void AppendLabel(std::string& out, const TLabel& label) const
    {
        static constexpr std::string_view kNames[] = {"sub_", "loop_", "skip_"};
        out += m_options.LabelPrefix;
        out += kNames[label.Kind];
        out += std::to_string(label.Number);
    }

    static void AppendHex(std::string& out, std::uint32_t value, int minimumDigits)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char text[8];
        int digits = 0;
        do {
            text[7 - digits++] = kDigits[value & 0xFu];
            value >>= 4;
        } while (value != 0 || digits < minimumDigits);
        out += "0x";
        out.append(text + 8 - digits, std::size_t(digits));
    }

    static void AppendInstruction(std::string& out, std::string_view mnemonic, std::string_view operands,
                                  std::string_view note = {})
    {
        // Narrow, for the narrow source box: two blanks in, operands in the
        // eighth column for the common mnemonics.
        out += "  ";
        out += mnemonic;
        if (!operands.empty()) {
            out.append(mnemonic.size() < 6 ? 6 - mnemonic.size() : 1, ' ');
            out += operands;
        }
        if (!note.empty()) {
            out += "  @ ";
            out += note;
        }
        out += '\n';
    }

    void AppendBranchOperand(std::string& out, std::size_t index) const
    {
        const TItem& item = m_items[index];
        if (const std::optional<std::size_t> target = LabelledTarget(index)) {
            AppendLabel(out, m_labels[*target]);
            return;
        }
        if (m_options.Address) {
            // The symbol of the block's address: the assembler resolves it
            // in place, and the text shows the target as the code sees it.
            out += AddressSymbol();
            out += " + ";
            AppendHex(out, *m_options.Address + item.Target, 8);
            return;
        }
        // Relative to the branch itself: no relocation, whatever the target.
        const std::int64_t distance = std::int64_t(std::int32_t(item.Target - item.Offset));
        out += distance < 0 ? ".-" : ".+";
        AppendHex(out, std::uint32_t(distance < 0 ? -distance : distance), 1);
    }

    std::string AddressSymbol() const { return "block_" + std::to_string(m_options.Block); }

    void Emit(std::string& out, std::string_view heading)
    {
        // About the longest line per item, so that the text is never copied
        // as it grows.
        const std::size_t needed = out.size() + heading.size() + m_items.size() * 56 + 64;
        if (out.capacity() < needed)
            out.reserve(std::max(needed, out.capacity() * 2));
        out += heading;
        out += ".syntax unified\n";
        if (m_options.PlaceUnpaddedSection && NeedsUnpaddedSection())
            out += kUnpaddedSectionLine;
        const bool anyThumb = std::any_of(m_items.begin(), m_items.end(), [](const TItem& item) {
            return item.Instruction && item.Mode == TMode::Thumb;
        });
        // Safe Thumb PC-relative loads want a word-aligned section; at offset
        // 0 this adds no byte.
        if (anyThumb && (m_wordSized || NeedsUnpaddedSection()))
            out += ".balign 4\n";

        if (m_options.Address) {
            bool anyAbsolute = false;
            for (std::size_t i = 0; i < m_items.size() && !anyAbsolute; ++i)
                anyAbsolute = m_items[i].Instruction && m_items[i].Branch != TBranch::None && !LabelledTarget(i);
            if (anyAbsolute) {
                out += ".set " + AddressSymbol() + ", . - ";
                AppendHex(out, *m_options.Address, 8);
                out += "  @ so that " + AddressSymbol() + " + ADDRESS is ADDRESS where the block runs\n";
            }
        }

        TMode current = TMode::Arm;
        std::string operands;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const TItem& item = m_items[i];
            if (!m_entryComments.empty()) {
                if (const auto comment = m_entryComments.find(item.Offset);
                    comment != m_entryComments.end() && !comment->second.empty())
                    out += "@ " + comment->second + "\n";
            }
            // A code that starts in Thumb state with data: the data goes in
            // as a Thumb instruction, so that the code still starts in Thumb
            // state for the assembler (and the Nitro Hax header says so).
            if (i == 0 && ThumbEntryOnData() && !m_poolWord[i]) {
                out += ".thumb\n";
                current = TMode::Thumb;
                operands.clear();
                AppendHex(operands, LoadHalf(m_image, 0), 4);
                AppendInstruction(out, ".inst.n", operands, "data");
                continue;
            }
            if (m_poolWord[i]) {
                if (m_poolAt[i])
                    out += "  .ltorg\n";
                continue;
            }
            if (item.Instruction && item.Mode != current) {
                current = item.Mode;
                out += current == TMode::Thumb ? ".thumb\n" : ".arm\n";
            }
            if (m_labels[i].Number != 0) {
                AppendLabel(out, m_labels[i]);
                out += ":\n";
            }
            operands.clear();
            if (item.Instruction) {
                if (m_literal[i]) {
                    operands = Operands(item).substr(0, Operands(item).find(','));
                    operands += ", =";
                    AppendHex(operands, LoadWord(m_image, *LiteralOf(item)), 1);
                } else if (item.Branch != TBranch::None) {
                    AppendBranchOperand(operands, i);
                } else {
                    operands = Operands(item);
                }
                AppendInstruction(out, Mnemonic(item), operands);
                continue;
            }
            // Data: what Capstone read there, if anything, as a note.
            std::string note;
            if (item.MnemonicSize != 0) {
                note = Mnemonic(item);
                if (item.OperandsSize != 0) {
                    note += ' ';
                    note += Operands(item);
                }
            }
            if (item.Size == 4) {
                AppendHex(operands, LoadWord(m_image, item.Offset), 8);
                AppendInstruction(out, ".word", operands, note);
            } else if (item.Size == 2) {
                AppendHex(operands, LoadHalf(m_image, item.Offset), 4);
                AppendInstruction(out, ".hword", operands, note);
            } else {
                AppendHex(operands, m_image[item.Offset], 2);
                AppendInstruction(out, ".byte", operands);
            }
        }
    }

    std::span<const std::uint8_t> m_image;
    std::uint32_t m_size;
    bool m_wordSized;
    const TImageDisassemblyOptions& m_options;
    std::map<std::uint32_t, std::string> m_entryComments;
    std::map<std::uint32_t, TMode> m_starts;
    std::vector<TItem> m_items;
    std::vector<bool> m_poolAt;     // a literal pool starts at this item
    std::vector<bool> m_poolWord;   // the assembler places this word from an "ldr =" load
    std::vector<bool> m_literal;    // this load is written "ldr rX, =value"
    std::vector<TLabel> m_labels;
    std::string m_arena;                 // the text of every item
    // Opening Capstone costs more than a small block's whole disassembly:
    // one pair of handles per thread serves every block.
    struct TDecoded {
        std::uint32_t Word = 0;
        bool Known = false;
        bool Instruction = false;
        std::uint16_t Id = 0;
        std::uint16_t MnemonicSize = 0;
        std::string Text;  // mnemonic, then operands
    };
    struct THandles {
        TCapstone Arm{TMode::Arm};
        TCapstone Thumb{TMode::Thumb};
        std::vector<TDecoded> Decoded = std::vector<TDecoded>(4096);
    };
    static THandles& Handles()
    {
        thread_local THandles handles;
        return handles;
    }
    THandles& m_handles = Handles();
    TCapstone& m_arm = m_handles.Arm;
    TCapstone& m_thumb = m_handles.Thumb;
    struct TLocalDecoded {
        std::uint32_t Word = 0;
        bool Known = false;
        TItem Item;  // its text in this image's arena
    };
    // As many slots as words, up to 1024: a small block costs a small table.
    std::vector<TLocalDecoded> m_localDecoded =
        std::vector<TLocalDecoded>(std::clamp<std::size_t>(std::bit_ceil(std::size_t(m_size) / 4 + 1), 16, 1024));
};

}  // namespace

std::string DisassembleImage(std::span<const std::uint8_t> image, bool thumbEntry, std::string_view heading)
{
    TImageDisassemblyOptions options;
    options.ThumbEntry = thumbEntry;
    options.Heading = heading;
    return DisassembleImage(image, options);
}

std::string DisassembleImage(std::span<const std::uint8_t> image, const TImageDisassemblyOptions& options)
{
    return DisassembleImageText(image, options).Text;
}

TImageText DisassembleImageText(std::span<const std::uint8_t> image, const TImageDisassemblyOptions& options)
{
    TImageText result;
    result.NeedsUnpaddedSection = AppendImageDisassembly(result.Text, image, options);
    return result;
}

bool AppendImageDisassembly(std::string& out, std::span<const std::uint8_t> image,
                            const TImageDisassemblyOptions& options)
{
    if (image.size() > 0xFFFFFFFFu)
        throw std::length_error("image too large to disassemble");
    TDisassembler disassembler(image, options);
    disassembler.Run(out, options.Heading);
    return disassembler.NeedsUnpaddedSection();
}
