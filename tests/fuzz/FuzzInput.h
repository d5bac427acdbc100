#pragma once

// Bytes of a fuzz input as a file that readers can take as a descriptor (or
// open by path): an in-memory file, named through /proc/self/fd, closed with
// the object.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class TFuzzInputFile {
public:
    TFuzzInputFile(const std::uint8_t* data, std::size_t size)
        : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        std::size_t written = 0;
        while (m_fd >= 0 && written < size) {
            const ssize_t now = ::write(m_fd, data + written, size - written);
            if (now <= 0)
                break;
            written += static_cast<std::size_t>(now);
        }
    }
    ~TFuzzInputFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFuzzInputFile(const TFuzzInputFile&) = delete;
    TFuzzInputFile& operator=(const TFuzzInputFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};
