#include "libraries/LibDwLibrary.h"

#include "libraries/SharedLibrary.h"

namespace {

TSharedLibrary& LibDwShared()
{
    static TSharedLibrary library(VENDREL_LIBDW_SONAME);
    return library;
}

}  // namespace

const TLibDwLibrary* LibDwLibrary()
{
    static const TLibDwLibrary* const loaded = []() -> const TLibDwLibrary* {
        static TLibDwLibrary functions;
        TSharedLibrary& library = LibDwShared();
        const bool all = FindFunction(library, functions.dwarf_begin, "dwarf_begin")
                         && FindFunction(library, functions.dwarf_end, "dwarf_end")
                         && FindFunction(library, functions.dwarf_nextcu, "dwarf_nextcu")
                         && FindFunction(library, functions.dwarf_offdie, "dwarf_offdie")
                         && FindFunction(library, functions.dwarf_getsrclines, "dwarf_getsrclines")
                         && FindFunction(library, functions.dwarf_onesrcline, "dwarf_onesrcline")
                         && FindFunction(library, functions.dwarf_lineaddr, "dwarf_lineaddr")
                         && FindFunction(library, functions.dwarf_lineno, "dwarf_lineno")
                         && FindFunction(library, functions.dwarf_lineendsequence, "dwarf_lineendsequence")
                         && FindFunction(library, functions.dwarf_linesrc, "dwarf_linesrc");
        return all ? &functions : nullptr;
    }();
    return loaded;
}

bool IsLibDwLibraryOpen()
{
    return LibDwShared().IsOpen();
}
