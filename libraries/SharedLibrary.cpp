#include "libraries/SharedLibrary.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

// Never closed: a function taken from it may be called until the program ends.
TSharedLibrary::~TSharedLibrary() = default;

void* TSharedLibrary::Open()
{
    const std::lock_guard lock(m_mutex);
    if (!m_tried) {
        m_tried = true;
        // Local: its names never take the place of another library's.
        m_handle = ::dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr)
            m_lastError = ::dlerror();
    }
    return m_handle;
}

void* TSharedLibrary::Function(const char* name)
{
    void* handle = Open();
    if (handle == nullptr)
        return nullptr;
    const std::lock_guard lock(m_mutex);
    ::dlerror();
    void* function = ::dlsym(handle, name);
    if (function == nullptr) {
        const char* reason = ::dlerror();
        m_lastError = reason != nullptr ? reason : std::string(name) + ": no such function";
    }
    return function;
}

std::string TSharedLibrary::LastError() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool TSharedLibrary::IsOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_handle != nullptr;
}
