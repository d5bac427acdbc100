#pragma once

// Whole-file reads and writes for tests that lay out or inspect real files.

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file, or nothing when it cannot be opened.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates or replaces the file with `bytes`, then gives it `permissions` if any.
inline bool WriteFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    return !permissions || file.setPermissions(permissions);
}
