#pragma once

// A named pipe that a test feeds from a thread of its own, so that a tool
// reading it waits until the test lets the text in: once, or to every reader
// that opens it, until the feeder goes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TFifoFeeder {
public:
    enum TTimes { Once, EveryReader };

    explicit TFifoFeeder(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    ~TFifoFeeder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    TFifoFeeder(const TFifoFeeder&) = delete;
    TFifoFeeder& operator=(const TFifoFeeder&) = delete;

    bool IsMade() const { return m_made; }
    // How many readers have been given the text.
    int Fed() const { return m_fed.load(); }

    // From now on, a reader that opens the pipe gets `text` and then its end.
    void Feed(const QByteArray& text, TTimes times)
    {
        m_thread = std::thread([this, text, times] {
            while (!m_stop) {
                // Without a reader the open fails at once (ENXIO); try again.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                qsizetype written = 0;
                while (written < text.size() && !m_stop) {
                    const ssize_t put = ::write(fd, text.constData() + written, static_cast<std::size_t>(text.size() - written));
                    if (put > 0)
                        written += put;
                    else if (put < 0 && errno != EAGAIN && errno != EINTR)
                        break;
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ::close(fd);
                ++m_fed;
                if (times == Once)
                    return;
                // The reader sees its end only while no writer holds the pipe.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_fed{0};
    std::thread m_thread;
};
