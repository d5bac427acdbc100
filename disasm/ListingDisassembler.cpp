#include "disasm/ListingDisassembler.h"

#include "disasm/ActionReplayLines.h"
#include "disasm/HexText.h"
#include "disasm/ImageDisassembler.h"

#include <algorithm>
#include <exception>
#include <new>

namespace {

bool HasStyle(const TListingBlock& block)
{
    return block.Kind == TListingKind::Styled || block.Kind == TListingKind::ThumbEntry;
}

std::string BlockTitle(const TListingBlock& block)
{
    std::string title = ListingKindName(block) + (block.Kind == TListingKind::Bare ? "" : " code");
    title += ", " + std::to_string(block.Image.size()) + " bytes";
    if (block.Kind == TListingKind::Copy)
        title += " copied to 0x" + Hex8(block.Address);
    return title;
}

struct THook {
    std::uint32_t Target = 0;
    bool Thumb = false;
    std::string Comment;
};

// A word a write code puts at `address`, read as a call: ARM BL or BLX, or a
// Thumb BL/BLX pair (first halfword in the low half). Where it leads and in
// which state.
std::optional<THook> CallOf(std::uint32_t address, std::uint32_t word)
{
    if (address % 4 == 0 && (word & 0x0F000000u) == 0x0B000000u && (word >> 28) != 0xF) {
        const std::int32_t offset = std::int32_t(word << 8) >> 6;
        return THook{address + 8 + std::uint32_t(offset), false, "bl"};
    }
    if (address % 4 == 0 && (word & 0xFE000000u) == 0xFA000000u) {
        const std::int32_t offset = std::int32_t(word << 8) >> 6;
        return THook{address + 8 + std::uint32_t(offset) + ((word >> 24 & 1u) << 1), true, "blx"};
    }
    const std::uint32_t first = word & 0xFFFFu;
    const std::uint32_t second = word >> 16;
    if (address % 2 == 0 && (first & 0xF800u) == 0xF000u
        && ((second & 0xF800u) == 0xF800u || (second & 0xF801u) == 0xE800u)) {
        const std::int32_t high = std::int32_t((first & 0x7FFu) << 21) >> 9;
        const std::uint32_t target = address + 4 + std::uint32_t(high) + ((second & 0x7FFu) << 1);
        if ((second & 0xF800u) == 0xF800u)
            return THook{target, true, "bl"};
        return THook{target & ~3u, false, "blx"};
    }
    return std::nullopt;
}

class TListingWriter {
public:
    TListingWriter(const TCodeListing& listing, const TDisassemblyOptions& options)
        : m_listing(listing)
        , m_options(options)
    {
        // The calls that write codes put in place, by target, for the blocks to look up.
        for (const TListingItem& item : m_listing.Items) {
            if (!item.IsCode || item.Block >= 0 || (item.Left >> 28) != 0)
                continue;
            const std::uint32_t at = item.Left & 0x0FFFFFFFu;
            if (std::optional<THook> hook = CallOf(at, item.Right)) {
                hook->Comment = "hook: the " + hook->Comment + " that line " + std::to_string(item.Line)
                                + " writes to 0x" + Hex8(at) + " comes here" + (hook->Thumb ? " (Thumb)" : " (ARM)");
                m_hooks.push_back(std::move(*hook));
            }
        }
        // The comments on a block's lines, for its heading.
        m_blockComments.resize(m_listing.Blocks.size());
        for (const TListingItem& item : m_listing.Items)
            if (item.IsCode && item.Block >= 0 && !item.Text.empty())
                m_blockComments[std::size_t(item.Block)] +=
                    "@ line " + std::to_string(item.Line) + ": " + item.Text + "\n";
        std::stable_sort(m_hooks.begin(), m_hooks.end(),
                         [](const THook& a, const THook& b) { return a.Target < b.Target; });
    }

    std::string Run()
    {
        const bool alone = IsBlockAlone();
        std::string out;
        out.reserve(m_listing.Items.size() * 64 + 64);
        if (m_listing.Blocks.empty())
            out += "@ an Action Replay code without assembly: every line is kept as a comment\n";
        int lastBlock = -1;
        std::size_t firstBlockAt = std::string::npos;
        for (const TListingItem& item : m_listing.Items) {
            if (item.IsCode && item.Block >= 0) {
                if (item.Block != lastBlock) {
                    lastBlock = item.Block;
                    if (firstBlockAt == std::string::npos)
                        firstBlockAt = out.size();
                    WriteBlock(out, item.Block, alone);
                }
                continue;
            }
            if (!item.IsCode) {
                if (alone)
                    continue;
                if (!item.Text.empty()) {
                    out += "@ ";
                    out += item.Text;
                }
                out += '\n';
                continue;
            }
            out += "@ ";
            AppendHex8(out, item.Left);
            out += ' ';
            AppendHex8(out, item.Right);
            out += "  ";
            out += DescribeCodeLine(item.Left, item.Right);
            if ((item.Left >> 28) == 0) {
                if (const std::optional<THook> call = CallOf(item.Left & 0x0FFFFFFFu, item.Right)) {
                    out += ": ";
                    out += call->Comment;
                    out += " 0x";
                    AppendHex8(out, call->Target);
                    if (call->Thumb)
                        out += " (Thumb)";
                }
            }
            if (!item.Text.empty()) {
                out += " (";
                out += item.Text;
                out += ')';
            }
            out += '\n';
        }
        // One section for all blocks: the compile gives their bytes one after the other.
        if (m_unpadded && firstBlockAt != std::string::npos)
            out.insert(firstBlockAt, kUnpaddedSectionLine);
        return out;
    }

private:
    // One block and nothing else: the text is the block's, as it always was.
    bool IsBlockAlone() const
    {
        if (m_listing.Blocks.size() != 1)
            return false;
        for (const TListingItem& item : m_listing.Items)
            if ((item.IsCode && (item.Block < 0 || !item.Text.empty())) || (!item.IsCode && !item.Text.empty()))
                return false;
        return true;
    }

    std::vector<TImageEntry> HooksInto(const TListingBlock& block) const
    {
        std::vector<TImageEntry> entries;
        const auto first = std::lower_bound(m_hooks.begin(), m_hooks.end(), block.Address,
                                            [](const THook& hook, std::uint32_t value) { return hook.Target < value; });
        for (auto hook = first; hook != m_hooks.end() && hook->Target - block.Address < block.Image.size(); ++hook)
            entries.push_back({hook->Target - block.Address, hook->Thumb, hook->Comment});
        return entries;
    }

    void WriteBlock(std::string& out, int index, bool alone)
    {
        const TListingBlock& block = m_listing.Blocks[std::size_t(index)];
        const int number = index + 1;
        // The heading goes straight into the text, before the block's assembly.
        out += "@ ";
        if (!alone) {
            out += "===== block ";
            out += std::to_string(number);
            out += ": ";
        }
        out += BlockTitle(block);
        if (!alone) {
            out += ", line ";
            out += std::to_string(block.FirstLine);
            if (block.LastLine != block.FirstLine) {
                out += " to ";
                out += std::to_string(block.LastLine);
            }
        }
        out += '\n';
        if (!alone) {
            out += m_blockComments[std::size_t(index)];
            if (number > 1)
                out += ".arm\n";
        }
        TImageDisassemblyOptions options;
        options.Block = number;
        options.LabelPrefix = number > 1 ? "b" + std::to_string(number) + "_" : std::string();
        options.ThumbEntry = block.Kind == TListingKind::ThumbEntry
                             || (m_options.Thumb && (block.Kind == TListingKind::Bare || block.Kind == TListingKind::Copy));
        if (block.Kind == TListingKind::Copy) {
            options.Address = block.Address;
            options.Entries = HooksInto(block);
        }
        options.PlaceUnpaddedSection = alone;
        const bool unpadded = AppendImageDisassembly(out, block.Image, options);
        m_unpadded = m_unpadded || (!alone && unpadded);
        if (!alone)
            out += "@ ===== end of block " + std::to_string(number) + "\n";
    }

    const TCodeListing& m_listing;
    const TDisassemblyOptions& m_options;
    bool m_unpadded = false;
    std::vector<THook> m_hooks;  // by target
    std::vector<std::string> m_blockComments;
};

}  // namespace

TDisassembly DisassembleListing(std::string_view text, const TDisassemblyOptions& options)
{
    TDisassembly result;
    try {
        TListingReadResult read = ReadCodeListing(text);
        if (!read.Listing) {
            result.Error = std::move(read.Error);
            return result;
        }
        const TCodeListing& listing = *read.Listing;
        result.Blocks = int(listing.Blocks.size());
        const TListingBlock* shown = listing.Blocks.empty() ? nullptr : &listing.Blocks.front();
        for (const TListingBlock& block : listing.Blocks) {
            if (HasStyle(block)) {
                shown = &block;
                break;
            }
        }
        if (shown) {
            result.Kind = shown->Kind;
            result.Style = shown->Style;
        }
        result.Assembly = TListingWriter(listing, options).Run();
        result.Ok = true;
    } catch (const std::bad_alloc&) {
        result = TDisassembly();
        result.Error = {1, "not enough memory to read this listing"};
    } catch (const std::exception& error) {
        result = TDisassembly();
        result.Error = {1, std::string("the listing could not be read: ") + error.what()};
    }
    return result;
}

TDisassembly DisassembleCodeImage(std::span<const std::uint8_t> image, const TDisassemblyOptions& options)
{
    TDisassembly result;
    try {
        const std::string heading = "@ " + std::to_string(image.size()) + " bytes of code\n";
        result.Assembly = DisassembleImage(image, options.Thumb, heading);
        result.Blocks = 1;
        result.Ok = true;
    } catch (const std::bad_alloc&) {
        result = TDisassembly();
        result.Error = {1, "not enough memory to disassemble this code"};
    } catch (const std::exception& error) {
        result = TDisassembly();
        result.Error = {1, std::string("the code could not be disassembled: ") + error.what()};
    }
    return result;
}
