#include "checks/SourceLines.h"

#include "libraries/LibDwLibrary.h"

#include <elfutils/libdw.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <cerrno>

namespace {

// The assembler names the main source as it was given and an included file
// by its path as written; the line program may put a directory in front.
std::string AssemblerFileName(const char* path, const std::string& sourceName)
{
    std::string name = path ? path : "";
    const std::size_t slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base == sourceName)
        return sourceName;
    if (name.rfind("./", 0) == 0)
        name.erase(0, 2);
    return name;
}

// The whole of [first, last) as a number of type T in `base`; nothing for a
// field that is empty, holds anything else or is too large for T.
template <typename T>
bool ParseField(const char* first, const char* last, T& value, int base)
{
    const auto [end, error] = std::from_chars(first, last, value, base);
    return error == std::errc() && end == last;
}

// "  12 0018 01000000 \t.word 1" gives line 12 at 0x18; continuation lines
// ("  12      02000000"), lines without bytes and lines whose numbers do not
// fit give nothing.
bool ParseListingLine(const std::string& text, int& line, std::uint64_t& address)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t numberStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == numberStart || i + 1 >= text.size() || text[i] != ' ')
        return false;
    if (!ParseField(text.data() + numberStart, text.data() + i, line, 10))
        return false;
    ++i;
    const std::size_t addressStart = i;
    while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
        ++i;
    // The address field is at least four digits and is followed by the bytes.
    if (i - addressStart < 4 || i + 1 >= text.size() || text[i] != ' '
        || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
        return false;
    return ParseField(text.data() + addressStart, text.data() + i, address, 16);
}

// The lines of the file open as `fd`, read from its start.
std::vector<std::string> ReadLines(int fd)
{
    std::vector<std::string> lines;
    std::string pending;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        at += got;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            lines.push_back(pending.substr(start, end - start));
            start = end + 1;
        }
        pending.erase(0, start);
    }
    if (!pending.empty())
        lines.push_back(std::move(pending));
    return lines;
}

}  // namespace

TSourceLines::TSourceLines(int objectFd, int listingFd, const std::string& sourceName)
    : m_sourceName(sourceName)
{
    // Without libdw the lines come from the listing alone.
    const TLibDwLibrary* const libdw = objectFd >= 0 ? LibDwLibrary() : nullptr;
    if (libdw) {
        if (Dwarf* dwarf = libdw->dwarf_begin(objectFd, DWARF_C_READ)) {
            Dwarf_Off offset = 0;
            Dwarf_Off next = 0;
            std::size_t headerSize = 0;
            while (libdw->dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
                Dwarf_Die unit;
                Dwarf_Lines* lines = nullptr;
                std::size_t count = 0;
                if (libdw->dwarf_offdie(dwarf, offset + headerSize, &unit) && libdw->dwarf_getsrclines(&unit, &lines, &count) == 0) {
                    for (std::size_t i = 0; i < count; ++i) {
                        Dwarf_Line* entry = libdw->dwarf_onesrcline(lines, i);
                        Dwarf_Addr address = 0;
                        int line = 0;
                        bool endsSequence = false;
                        if (!entry || libdw->dwarf_lineaddr(entry, &address) != 0 || libdw->dwarf_lineno(entry, &line) != 0)
                            continue;
                        libdw->dwarf_lineendsequence(entry, &endsSequence);
                        m_rows.push_back(
                            {address, {AssemblerFileName(libdw->dwarf_linesrc(entry, nullptr, nullptr), sourceName), line},
                             endsSequence});
                    }
                }
                offset = next;
            }
            libdw->dwarf_end(dwarf);
        }
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const TRow& a, const TRow& b) { return a.Address < b.Address; });

    if (listingFd < 0)
        return;
    for (const std::string& text : ReadLines(listingFd)) {
        TListed listed;
        if (ParseListingLine(text, listed.Line, listed.Address))
            m_listed.push_back(listed);
    }
    std::stable_sort(m_listed.begin(), m_listed.end(),
                     [](const TListed& a, const TListed& b) { return a.Address < b.Address; });
}

std::optional<TSourcePlace> TSourceLines::OfInstruction(std::uint64_t offset) const
{
    // The last row at or before the offset, unless a sequence ended there.
    auto after = std::upper_bound(m_rows.begin(), m_rows.end(), offset,
                                  [](std::uint64_t value, const TRow& row) { return value < row.Address; });
    if (after == m_rows.begin())
        return std::nullopt;
    const TRow& row = *std::prev(after);
    if (row.EndsSequence)
        return std::nullopt;
    return row.Place;
}

std::optional<TSourcePlace> TSourceLines::OfData(std::uint64_t offset) const
{
    auto row = std::lower_bound(m_rows.begin(), m_rows.end(), offset,
                                [](const TRow& candidate, std::uint64_t value) { return candidate.Address < value; });
    for (; row != m_rows.end() && row->Address == offset; ++row)
        if (!row->EndsSequence)
            return row->Place;

    // The listing carries no file names; the data belongs to the file of the
    // instructions around it. Without a listing only that file is known.
    const std::optional<TSourcePlace> around = OfInstruction(offset);
    auto after = std::upper_bound(m_listed.begin(), m_listed.end(), offset,
                                  [](std::uint64_t value, const TListed& listed) { return value < listed.Address; });
    if (after == m_listed.begin()) {
        if (!m_listed.empty() || !around || around->File == m_sourceName)
            return std::nullopt;
        return TSourcePlace{around->File, 0};
    }
    TSourcePlace place;
    place.Line = std::prev(after)->Line;
    place.File = around ? around->File : m_sourceName;
    return place;
}
