#pragma once

// Capstone's functions, from the library opened the first time they are asked
// for (SharedLibrary.h). Called as `capstone->cs_open(...)`.

#include <capstone/capstone.h>

struct TCapstoneLibrary {
    decltype(&::cs_open) cs_open = nullptr;
    decltype(&::cs_option) cs_option = nullptr;
    decltype(&::cs_malloc) cs_malloc = nullptr;
    decltype(&::cs_free) cs_free = nullptr;
    decltype(&::cs_close) cs_close = nullptr;
    decltype(&::cs_disasm_iter) cs_disasm_iter = nullptr;
    decltype(&::cs_regs_access) cs_regs_access = nullptr;
};

// Null when the library cannot be opened or lacks one of the functions.
const TCapstoneLibrary* CapstoneLibrary();
// The file the library is opened by ("libcapstone.so.4"), for messages.
const char* CapstoneLibraryName();
// Whether the library has been opened by now.
bool IsCapstoneLibraryOpen();
