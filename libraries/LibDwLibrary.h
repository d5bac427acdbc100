#pragma once

// libdw's functions, from the library opened the first time they are asked
// for (SharedLibrary.h). Called as `libdw->dwarf_begin(...)`.

#include <elfutils/libdw.h>

struct TLibDwLibrary {
    decltype(&::dwarf_begin) dwarf_begin = nullptr;
    decltype(&::dwarf_end) dwarf_end = nullptr;
    decltype(&::dwarf_nextcu) dwarf_nextcu = nullptr;
    decltype(&::dwarf_offdie) dwarf_offdie = nullptr;
    decltype(&::dwarf_getsrclines) dwarf_getsrclines = nullptr;
    decltype(&::dwarf_onesrcline) dwarf_onesrcline = nullptr;
    decltype(&::dwarf_lineaddr) dwarf_lineaddr = nullptr;
    decltype(&::dwarf_lineno) dwarf_lineno = nullptr;
    decltype(&::dwarf_lineendsequence) dwarf_lineendsequence = nullptr;
    decltype(&::dwarf_linesrc) dwarf_linesrc = nullptr;
};

// Null when the library cannot be opened or lacks one of the functions.
const TLibDwLibrary* LibDwLibrary();
// Whether the library has been opened by now.
bool IsLibDwLibraryOpen();
