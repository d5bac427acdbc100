#pragma once

// Helpers for tests that run the scripted child program (scripted_child.cpp).

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace childprogram {

// The child's "out:" and "err:" arguments.
inline QString Out(QByteArrayView bytes)
{
    return QStringLiteral("out:") + QString::fromLatin1(bytes.toByteArray().toHex());
}

inline QString Err(QByteArrayView bytes)
{
    return QStringLiteral("err:") + QString::fromLatin1(bytes.toByteArray().toHex());
}

// Copies the built child into `directory` as `name`, ready to run.
inline bool Stage(const QString& directory, const QString& name)
{
    const QString target = QDir(directory).filePath(name);
    QFile::remove(target);
    return QFile::copy(QStringLiteral(SCRIPTED_CHILD), target)
        && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The pid from the child's "pid:<n>" line, or 0.
inline pid_t PidFrom(const QString& line)
{
    if (!line.startsWith(QLatin1String("pid:")))
        return 0;
    bool ok = false;
    const int pid = line.mid(4).toInt(&ok);
    return ok ? static_cast<pid_t>(pid) : 0;
}

// False once the process has been reaped (a zombie still counts as existing).
inline bool Exists(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

}  // namespace childprogram
