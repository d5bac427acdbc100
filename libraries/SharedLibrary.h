#pragma once

// A shared library opened by name the first time one of its functions is
// asked for, and kept open until the program ends. Thread-safe.

#include <bit>
#include <mutex>
#include <string>
#include <type_traits>

class TSharedLibrary {
public:
    explicit TSharedLibrary(std::string fileName);
    ~TSharedLibrary();

    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // The library's function `name`, or null when the library cannot be
    // opened or has no such function.
    void* Function(const char* name);
    // Whether the library has been opened by now (a failed attempt counts as
    // not opened).
    bool IsOpen() const;
    const std::string& FileName() const { return m_fileName; }
    // Why the library or the last function asked for could not be had, as the
    // system says it; empty when nothing failed.
    std::string LastError() const;

private:
    void* Open();

    const std::string m_fileName;
    mutable std::mutex m_mutex;
    void* m_handle = nullptr;
    bool m_tried = false;
    std::string m_lastError;
};

// Sets `function` to the library's function `name`: false, and null, when
// there is none.
template <typename TFunction>
bool FindFunction(TSharedLibrary& library, TFunction& function, const char* name)
{
    static_assert(std::is_pointer_v<TFunction> && std::is_function_v<std::remove_pointer_t<TFunction>>);
    function = std::bit_cast<TFunction>(library.Function(name));
    return function != nullptr;
}
