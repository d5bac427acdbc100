#pragma once

// A signal that ends the program (SIGTERM, SIGHUP, ...) must not leave a tool
// running or a work directory behind. The handler does the little that is
// needed right where the signal lands, with async-signal-safe calls only: it
// kills the tools that run, removes the work files and directories, and then
// ends the program by the same signal with its default action, so the exit
// status is the usual one. It works wherever the program is blocked (reading
// standard input, waiting for a tool), which a notice through the event loop
// would not.

#include <initializer_list>

// Installs the handler for each signal.
void EndCleanlyOnSignals(std::initializer_list<int> signalNumbers);

// Registrations the handler walks. Each returns a slot (or -1 when all are
// taken) to be given back when the directory or process is gone.
int RegisterExitDirectory(int directoryFd, const char* path);
void UnregisterExitDirectory(int slot);
int RegisterExitChild(long long pid);
void UnregisterExitChild(int slot);

// Keeps a child process registered for as long as it lives.
class TExitChildRegistration {
public:
    TExitChildRegistration() = default;
    explicit TExitChildRegistration(long long pid)
        : m_slot(RegisterExitChild(pid))
    {
    }
    ~TExitChildRegistration() { UnregisterExitChild(m_slot); }
    TExitChildRegistration(const TExitChildRegistration&) = delete;
    TExitChildRegistration& operator=(const TExitChildRegistration&) = delete;

private:
    int m_slot = -1;
};
