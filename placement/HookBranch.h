#pragma once

// The call that replaces the game's instruction at a hook site, and the write
// codes that put it there.
//
//   hook site  entry   CPU      call
//   ARM        ARM     both     bl            (one word, ±32 MiB)
//   ARM        Thumb   ARM9     blx           (one word, ±32 MiB)
//   Thumb      Thumb   both     bl pair       (two halfwords, ±4 MiB)
//   Thumb      ARM     ARM9     blx pair      (two halfwords, ±4 MiB)
// The ARM7 (ARMv4T) has no blx.

#include "listing/PlacedListing.h"
#include "placement/Placement.h"

#include <cstdint>
#include <string>
#include <vector>

struct THookCall {
    std::vector<TMemoryWrite> Writes;  // empty when `Error` says why there is no call
    std::string Instruction;           // "bl 0x02300000", "blx 0x02300001"
    std::string Error;
};

// The call from `hook`'s site to the code's entry at `entry`, entered in
// `entryState`, on `cpu`.
THookCall MakeHookCall(const THook& hook, std::uint32_t entry, TInstructionSet entryState, TCpu cpu);
