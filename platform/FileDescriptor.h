#pragma once

#include <cstddef>
#include <optional>
#include <utility>

// Closes `fd`.
void CloseDescriptor(int fd);

// A second descriptor of what `fd` holds open, closed on exec; -1 when none
// can be made.
int DuplicateDescriptor(int fd);

// The size of the regular file open as `fd`; nothing for anything else.
std::optional<long long> RegularFileSize(int fd);

// Writes all `size` bytes at `data` to `fd`; false at the first failed or
// short write. An interrupted call is repeated.
bool WriteWhole(int fd, const char* data, std::size_t size);

// Reads up to `size` bytes into `buffer`: how many (0 at the end), or -1 on
// an error. An interrupted call is repeated.
long long ReadSome(int fd, char* buffer, std::size_t size);

// Owns one open file descriptor and closes it.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            CloseDescriptor(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
