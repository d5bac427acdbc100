#pragma once

// The code checks run on an object assembled in a folder of the test's own, as
// a compile runs them: the system's ARM assembler assembles src.s with line
// information into s.o, and the checks' ARM7 test beside it. Shared by the
// suites that watch when the checks' libraries are opened.

#include "checks/CodeChecks.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

// Whether a library whose file name starts with `name` is mapped into this process.
inline bool LibraryLoaded(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains('/' + name))
            return true;
    return false;
}

class TCheckFolder {
public:
    // Checks in `folder` with arm-none-eabi-as from PATH; Usable() says whether there is one.
    explicit TCheckFolder(const QString& folder)
        : m_folder(folder)
        , m_as(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as")))
    {
    }

    bool Usable() const { return !m_as.isEmpty(); }

    // What the assembler said, its standard output and error together.
    QString Run(const QStringList& arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(m_folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_as, arguments);
        if (!process.waitForFinished(30000))
            return QStringLiteral("(did not end)");
        return QString::fromLocal8Bit(process.readAll());
    }

    // Writes `source` to src.s and assembles it into s.o; false when no s.o came of it.
    bool Assemble(const QByteArray& source) const
    {
        QFile file(Path(QStringLiteral("src.s")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(source) != source.size())
            return false;
        file.close();
        QFile::remove(Path(QStringLiteral("s.o")));
        Run({QStringLiteral("-g"), QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")});
        return QFileInfo::exists(Path(QStringLiteral("s.o")));
    }

    // The findings of the checks on the s.o assembled last, as the lines a compile shows.
    std::vector<std::string> CheckAssembled() const
    {
        const QByteArray folder = QFile::encodeName(m_folder);
        const TWorkFileOpener open = [folder](const std::string& name) {
            const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            ::close(directory);
            return fd;
        };
        const TArm7Assembly arm7 = [this](const std::string& arm7Source) {
            TArm7Messages messages;
            QFile written(Path(QString::fromLatin1(kArm7SourceName)));
            if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return messages;
            written.write(arm7Source.c_str());
            written.close();
            const QString said = Run({QStringLiteral("-mcpu=arm7tdmi"), QStringLiteral("-o"), QStringLiteral("arm7.o"),
                                      QString::fromLatin1(kArm7SourceName)});
            for (const QString& line : said.split(u'\n', Qt::SkipEmptyParts))
                messages.Lines.push_back(line.toStdString());
            return messages;
        };
        const TLineInfoAssembly lineInfo = [](bool) { return std::optional<TLineInfoFiles>(TLineInfoFiles{"s.o", ""}); };

        std::vector<std::string> lines;
        for (const TCodeFinding& finding :
             CheckCode(open, "s.o", csArdsStandard, "src.s", arm7, lineInfo, 1 << 20).Findings)
            lines.push_back(FindingLine(finding));
        return lines;
    }

    // Assembles and checks `source`; one line saying so when it did not assemble.
    std::vector<std::string> Check(const QByteArray& source) const
    {
        if (!Assemble(source))
            return {"(not assembled)"};
        return CheckAssembled();
    }

private:
    QString Path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    QString m_folder;
    QString m_as;
};
