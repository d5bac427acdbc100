#pragma once

// Probes for the About window's fades: a thread-safe record of the alpha
// values set, and a thread launcher that counts, holds no thread beyond its
// body, and fails on the launches it is told to.

#include "app/fadeThread.h"

#include <QByteArray>

#include <atomic>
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
