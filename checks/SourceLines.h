#pragma once

// Where a code offset came from in the source: the line-number program of an
// object assembled with -g (instructions, and each literal-pool word with the
// line of the instruction that asked for it), and the assembler's listing for
// data that the line program does not cover (.word and its kin).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TSourcePlace {
    std::string File;  // as the assembler names it in its messages
    int Line = 0;
};

class TSourceLines {
public:
    // Reads the line program of the object open as `objectFd` and the listing
    // (made with -aln) open as `listingFd`; both stay open, and either may be
    // -1. `sourceName` is the name of the main source.
    TSourceLines(int objectFd, int listingFd, const std::string& sourceName);

    // The place of the instruction that covers `offset`.
    std::optional<TSourcePlace> OfInstruction(std::uint64_t offset) const;
    // The place of the data word at `offset`: a literal-pool word goes to its
    // instruction, any other word to its directive's line. Without a listing
    // such a word in an included file has that file's name and no line.
    std::optional<TSourcePlace> OfData(std::uint64_t offset) const;

private:
    struct TRow {
        std::uint64_t Address = 0;
        TSourcePlace Place;
        bool EndsSequence = false;
    };
    struct TListed {
        std::uint64_t Address = 0;
        int Line = 0;
    };

    std::string m_sourceName;
    std::vector<TRow> m_rows;        // in address order
    std::vector<TListed> m_listed;   // in address order
};
