#include "platform/ExitCleanup.h"

#include "platform/WorkDirectory.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kSlots = 16;
constexpr std::size_t kPathBytes = 4096;

// A slot is claimed by swapping its state from free to busy, filled, and then
// published; the handler reads only published slots.
enum TSlotState : int { ssFree = 0, ssBusy = 1, ssPublished = 2 };

struct TDirectorySlot {
    std::atomic<int> State{ssFree};
    int Fd = -1;
    char Path[kPathBytes] = {};
};

struct TChildSlot {
    std::atomic<int> State{ssFree};
    pid_t Pid = 0;
};

std::array<TDirectorySlot, kSlots> g_directories;
std::array<TChildSlot, kSlots> g_children;

template <typename Slots>
int ClaimSlot(Slots& table)
{
    for (int i = 0; i < kSlots; ++i) {
        int expected = ssFree;
        if (table[static_cast<std::size_t>(i)].State.compare_exchange_strong(expected, ssBusy))
            return i;
    }
    return -1;
}

void RemoveDirectory(const TDirectorySlot& slot)
{
    struct stat ours {};
    if (::fstat(slot.Fd, &ours) != 0)
        return;
    // A tool killed a moment ago may still finish a write: try a few times.
    for (int attempt = 0; attempt < 50; ++attempt) {
        for (const char* name : kWorkFileNames)
            ::unlinkat(slot.Fd, name, 0);
        struct stat named {};
        if (::fstatat(AT_FDCWD, slot.Path, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != ours.st_dev
            || named.st_ino != ours.st_ino)
            return;
        if (::rmdir(slot.Path) == 0 || errno != ENOTEMPTY)
            return;
        const timespec pause{0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void EndCleanly(int signalNumber)
{
    const int savedErrno = errno;
    for (TChildSlot& slot : g_children)
        if (slot.State.load() == ssPublished)
            ::kill(slot.Pid, SIGKILL);
    for (TDirectorySlot& slot : g_directories)
        if (slot.State.load() == ssPublished)
            RemoveDirectory(slot);
    errno = savedErrno;
    // Installed with SA_RESETHAND and SA_NODEFER: the default action is back
    // and the signal is not blocked, so this ends the program.
    ::raise(signalNumber);
}

}  // namespace

void EndCleanlyOnSignals(std::initializer_list<int> signalNumbers)
{
    for (const int signalNumber : signalNumbers) {
        struct sigaction action {};
        action.sa_handler = EndCleanly;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

int RegisterExitDirectory(int directoryFd, const char* path)
{
    if (std::strlen(path) >= kPathBytes)
        return -1;
    const int index = ClaimSlot(g_directories);
    if (index < 0)
        return -1;
    TDirectorySlot& slot = g_directories[static_cast<std::size_t>(index)];
    slot.Fd = directoryFd;
    std::strcpy(slot.Path, path);
    slot.State.store(ssPublished);
    return index;
}

void UnregisterExitDirectory(int slot)
{
    if (slot >= 0 && slot < kSlots)
        g_directories[static_cast<std::size_t>(slot)].State.store(ssFree);
}

int RegisterExitChild(long long pid)
{
    if (pid <= 0)
        return -1;
    const int index = ClaimSlot(g_children);
    if (index < 0)
        return -1;
    TChildSlot& slot = g_children[static_cast<std::size_t>(index)];
    slot.Pid = static_cast<pid_t>(pid);
    slot.State.store(ssPublished);
    return index;
}

void UnregisterExitChild(int slot)
{
    if (slot >= 0 && slot < kSlots)
        g_children[static_cast<std::size_t>(slot)].State.store(ssFree);
}
