#pragma once

// Probes for the About window's fades: a thread-safe record of the alpha
// values set, a thread launcher that counts, holds no thread beyond its body,
// and fails on the launches it is told to, and a step pause that lets fades
// run at full speed except where a test wants to catch one half way.

#include "app/fadeThread.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Every alpha value set, in order. Fade threads append; the test reads.
class TAlphaRecord {
public:
    TFadeAlpha::TSetObserver Observer()
    {
        return [this](std::uint8_t value) {
            const std::lock_guard lock(m_mutex);
            m_values.push_back(value);
        };
    }

    // A copy of its own: nothing of it is shared with the threads that append.
    QByteArray Values() const
    {
        const std::lock_guard lock(m_mutex);
        return QByteArray(reinterpret_cast<const char*>(m_values.data()), static_cast<qsizetype>(m_values.size()));
    }

    qsizetype Count() const
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<qsizetype>(m_values.size());
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_values;
};

// The values from `from` to `to` inclusive, one step at a time, as bytes.
inline QByteArray Ramp(int from, int to)
{
    QByteArray ramp;
    const int step = from <= to ? 1 : -1;
    for (int v = from;; v += step) {
        ramp.append(static_cast<char>(v));
        if (v == to)
            break;
    }
    return ramp;
}

inline const QByteArray& FadeInValues()
{
    static const QByteArray values = Ramp(0, 255);
    return values;
}

inline const QByteArray& FadeOutValues()
{
    static const QByteArray values = Ramp(255, 0);
    return values;
}

// Launches real threads through LaunchThread, and keeps count of them.
class TLaunchProbe {
public:
    // Launch attempts (1 = the first) that throw as the system would.
    std::set<int> failOn;
    std::errc failure = std::errc::resource_unavailable_try_again;

    TThreadLauncher Launcher()
    {
        return [this](std::function<void()> body) {
            const int attempt = ++m_attempts;
            if (failOn.count(attempt) != 0)
                throw std::system_error(std::make_error_code(failure));
            ++m_launched;
            ++m_live;
            return LaunchThread([this, body = std::move(body)] {
                body();
                --m_live;
            });
        };
    }

    int Attempts() const { return m_attempts.load(); }
    int Launched() const { return m_launched.load(); }
    // Threads launched whose body has not yet returned.
    int Live() const { return m_live.load(); }

private:
    std::atomic<int> m_attempts{0};
    std::atomic<int> m_launched{0};
    std::atomic<int> m_live{0};
};

// A step pause without any pause, which can hold the fades once a given number
// of steps has been taken (counted over every fade that uses it) until the
// test opens it again, or until the held fade is asked to stop.
class TFadeGate {
public:
    void HoldAt(int steps) { m_holdAt.store(steps); }
    void Open() { m_holdAt.store(kOpen); }

    TFadeStepPause Pause()
    {
        return [this](const fThread& fade) {
            const int step = ++m_steps;
            while (!fade.Terminated()) {
                const int holdAt = m_holdAt.load();
                if (holdAt == kOpen || step < holdAt)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
    }

private:
    static constexpr int kOpen = -1;
    std::atomic<int> m_steps{0};
    std::atomic<int> m_holdAt{kOpen};
};
