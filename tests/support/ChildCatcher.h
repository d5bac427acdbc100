#pragma once

// Holds a tool at a chosen stage: a thread of the test watches for a child of
// `parent` whose arguments hold `mark` and stops it (SIGSTOP) the moment it
// is seen, so that the program is known to wait in that stage for as long as
// the test likes. SIGKILL still ends the stopped child.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <csignal>
#include <sys/types.h>
#include <thread>

// A code whose ARM7 test takes its assembler a while: 8,788 distinct
// instructions the ARM7TDMI lacks, then a return.
inline QByteArray SourceWithALongArm7Test()
{
    QByteArray source;
    for (const char* kind : {"bb", "bt", "tb", "tt"})
        for (int d = 0; d < 13; ++d)
            for (int m = 0; m < 13; ++m)
                for (int s = 0; s < 13; ++s)
                    source += QStringLiteral("smla%1 r%2, r%3, r%4, r0\n").arg(QLatin1String(kind)).arg(d).arg(m).arg(s).toLatin1();
    return source + "bx lr\n";
}

class TChildCatcher {
public:
    TChildCatcher(qint64 parent, QByteArray mark)
        : m_thread([this, parent, mark = std::move(mark)] {
            while (!m_stop && m_caught == 0)
                Look(parent, mark);
        })
    {
    }
    ~TChildCatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    TChildCatcher(const TChildCatcher&) = delete;
    TChildCatcher& operator=(const TChildCatcher&) = delete;

    // The stopped child, or 0 while none has been seen.
    pid_t Caught() const { return m_caught.load(); }

private:
    // The children of `parent`, from the list each of its threads keeps
    // (quick enough to catch a tool that runs for some milliseconds), or
    // else from every process's parent.
    static QList<pid_t> ChildrenOf(qint64 parent)
    {
        QList<pid_t> children;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
        bool listed = false;
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile list(tasks.filePath(task + QStringLiteral("/children")));
            if (!list.open(QIODevice::ReadOnly))
                continue;
            listed = true;
            for (const QByteArray& pid : list.readAll().split(' '))
                if (pid.toInt() > 0)
                    children.append(static_cast<pid_t>(pid.toInt()));
        }
        if (listed)
            return children;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isPid = false;
            const pid_t pid = static_cast<pid_t>(entry.toInt(&isPid));
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!isPid || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
                children.append(pid);
        }
        return children;
    }

    void Look(qint64 parent, const QByteArray& mark)
    {
        for (const pid_t pid : ChildrenOf(parent)) {
            QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (arguments.open(QIODevice::ReadOnly) && arguments.readAll().split('\0').contains(mark)
                && ::kill(pid, SIGSTOP) == 0) {
                m_caught = pid;
                return;
            }
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<pid_t> m_caught{0};
    std::thread m_thread;
};
