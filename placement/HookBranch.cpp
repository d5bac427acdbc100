#include "placement/HookBranch.h"

namespace {

constexpr std::int64_t kArmReach = std::int64_t(1) << 25;    // ±32 MiB
constexpr std::int64_t kThumbReach = std::int64_t(1) << 22;  // ±4 MiB

std::string OutOfRange(const THook& hook, std::uint32_t entry, const char* reach)
{
    return "the hook at " + HexAddress(hook.Site) + " cannot reach the code at " + HexAddress(entry) + ": "
           + (hook.State == TInstructionSet::Arm ? "an ARM" : "a Thumb") + " call reaches " + reach
           + " from its site";
}

// Two halfwords at `site`: one 32-bit write when the pair fills a word, else
// two 16-bit writes.
std::vector<TMemoryWrite> HalfwordPair(std::uint32_t site, std::uint32_t first, std::uint32_t second)
{
    if (site % 4 == 0)
        return {{site, first | second << 16, 32}};
    return {{site, first, 16}, {site + 2, second, 16}};
}

}  // namespace

THookCall MakeHookCall(const THook& hook, std::uint32_t entry, TInstructionSet entryState, TCpu cpu)
{
    THookCall call;
    const bool exchange = hook.State != entryState;
    if (exchange && cpu == TCpu::Arm7) {
        call.Error = "the hook at " + HexAddress(hook.Site) + " is " + (hook.State == TInstructionSet::Arm ? "ARM" : "Thumb")
                     + " code and the code at " + HexAddress(entry) + " starts in "
                     + (entryState == TInstructionSet::Arm ? "ARM" : "Thumb")
                     + " state: that takes a blx, which the ARM7 does not have";
        return call;
    }
    const std::uint32_t target = entryState == TInstructionSet::Thumb ? entry | 1u : entry;
    call.Instruction = std::string(exchange ? "blx " : "bl ") + HexAddress(target);

    if (hook.State == TInstructionSet::Arm) {
        const std::int64_t offset = std::int64_t(entry) - (std::int64_t(hook.Site) + 8);
        if (offset < -kArmReach || offset >= kArmReach) {
            call.Error = OutOfRange(hook, entry, "32 MiB");
            return call;
        }
        const std::uint32_t field = static_cast<std::uint32_t>(offset >> 2) & 0x00FFFFFFu;
        std::uint32_t word = 0;
        if (exchange) {
            // blx: the halfword bit H carries bit 1 of the Thumb entry.
            const std::uint32_t halfword = static_cast<std::uint32_t>(offset >> 1) & 1u;
            word = 0xFA000000u | halfword << 24 | field;
        } else {
            word = 0xEB000000u | field;
        }
        call.Writes = {{hook.Site, word, 32}};
        return call;
    }

    // Thumb: the pair's offset counts from the site + 4; for blx the core
    // clears bit 1 of that base, so the offset is taken from it word-aligned.
    const std::int64_t base = std::int64_t(hook.Site) + 4;
    const std::int64_t offset = std::int64_t(entry) - (exchange ? (base & ~std::int64_t(3)) : base);
    if (offset < -kThumbReach || offset >= kThumbReach) {
        call.Error = OutOfRange(hook, entry, "4 MiB");
        return call;
    }
    const std::uint32_t high = 0xF000u | (static_cast<std::uint32_t>(offset >> 12) & 0x07FFu);
    const std::uint32_t low = (exchange ? 0xE800u : 0xF800u) | (static_cast<std::uint32_t>(offset >> 1) & 0x07FFu);
    call.Writes = HalfwordPair(hook.Site, high, low);
    return call;
}
