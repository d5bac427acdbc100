#include "libraries/CapstoneLibrary.h"

#include "libraries/SharedLibrary.h"

namespace {

TSharedLibrary& CapstoneShared()
{
    static TSharedLibrary library(VENDREL_CAPSTONE_SONAME);
    return library;
}

}  // namespace

const TCapstoneLibrary* CapstoneLibrary()
{
    static const TCapstoneLibrary* const loaded = []() -> const TCapstoneLibrary* {
        static TCapstoneLibrary functions;
        TSharedLibrary& library = CapstoneShared();
        const bool all = FindFunction(library, functions.cs_open, "cs_open")
                         && FindFunction(library, functions.cs_option, "cs_option")
                         && FindFunction(library, functions.cs_malloc, "cs_malloc")
                         && FindFunction(library, functions.cs_free, "cs_free")
                         && FindFunction(library, functions.cs_close, "cs_close")
                         && FindFunction(library, functions.cs_disasm_iter, "cs_disasm_iter")
                         && FindFunction(library, functions.cs_regs_access, "cs_regs_access");
        return all ? &functions : nullptr;
    }();
    return loaded;
}

const char* CapstoneLibraryName()
{
    return VENDREL_CAPSTONE_SONAME;
}

bool IsCapstoneLibraryOpen()
{
    return CapstoneShared().IsOpen();
}
