#pragma once

// Watches one X11 window's _NET_WM_WINDOW_OPACITY from a connection of its
// own, as a compositing manager would: every change the X server makes to the
// property, with the server's time of the change and the value read back.

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct TOpacityChange {
    std::uint32_t serverTime;  // ms, the X server's clock
    // The value read right after the change; empty when it could no longer be
    // read (the property was deleted, or the window destroyed meanwhile).
    std::optional<std::uint32_t> value;
};

class TOpacityWatch {
public:
    // Connects to $DISPLAY and starts watching. Check Ok() afterwards.
    explicit TOpacityWatch(std::uint32_t window);
    ~TOpacityWatch();

    TOpacityWatch(const TOpacityWatch&) = delete;
    TOpacityWatch& operator=(const TOpacityWatch&) = delete;

    bool Ok() const { return m_ok; }
    // The value when the watch began; empty when the property was not set.
    std::optional<std::uint32_t> Initial() const { return m_initial; }

    std::vector<TOpacityChange> Changes() const;
    bool WindowDestroyed() const { return m_destroyed.load(); }

private:
    std::optional<std::uint32_t> ReadValue();
    void Run();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_atom = 0;
    bool m_ok = false;
    std::optional<std::uint32_t> m_initial;

    mutable std::mutex m_mutex;
    std::vector<TOpacityChange> m_changes;
    std::atomic<bool> m_destroyed{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
