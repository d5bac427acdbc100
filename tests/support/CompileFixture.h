#pragma once

// What the compile suites share: the tools run by hand as the yardstick, and
// a way to run one compile to its end.

#include "listing/CodeListing.h"
#include "pipeline/CompilePipeline.h"
#include "pipeline/PlainWindowState.h"
#include "platform/WorkDirectory.h"

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <span>
#include <string>

struct THandRun {
    bool ok = false;
    QStringList assemblerLines;  // standard output and error, merged
    bool imageMade = false;
    QByteArray image;
};

// The installed tools, from PATH, on `source` as src.s in a fresh directory.
inline THandRun RunToolsByHand(const QByteArray& source)
{
    THandRun run;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("src.s")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
        return run;
    file.close();

    QProcess as;
    as.setWorkingDirectory(dir.path());
    as.setProcessChannelMode(QProcess::MergedChannels);
    as.start(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as")),
             {QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")});
    if (!as.waitForFinished(30000))
        return run;
    const QString printed = QString::fromLocal8Bit(as.readAll());
    run.assemblerLines = printed.split(QLatin1Char('\n'));
    if (run.assemblerLines.last().isEmpty())
        run.assemblerLines.removeLast();

    QProcess objcopy;
    objcopy.setWorkingDirectory(dir.path());
    objcopy.start(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-objcopy")),
                  {QStringLiteral("-O"), QStringLiteral("binary"), QStringLiteral("s.o"), QStringLiteral("s.bin")});
    if (!objcopy.waitForFinished(30000))
        return run;
    QFile image(dir.filePath(QStringLiteral("s.bin")));
    run.imageMade = image.open(QIODevice::ReadOnly);
    if (run.imageMade)
        run.image = image.readAll();
    run.ok = true;
    return run;
}

inline QString ListingOf(const QByteArray& image, TCodeStyle style)
{
    const std::string text = BuildCodeListing(
        std::span(reinterpret_cast<const std::uint8_t*>(image.constData()), static_cast<std::size_t>(image.size())),
        style);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

struct TCompileRun {
    bool ended = false;      // Compile was enabled again in time
    int endings = 0;         // how often Compile was enabled again
    QString escaped;         // the message of an error that left ConvertClick
};

// Presses Compile and waits until Compile is enabled again.
inline TCompileRun RunCompile(TCompilePipeline& pipeline, TPlainWindowState& state, int timeoutMs = 30000)
{
    TCompileRun run;
    QEventLoop loop;
    const auto connection = QObject::connect(&state, &TPlainWindowState::compileEnabledChanged, &loop,
                                             [&](bool enabled) {
                                                 if (!enabled)
                                                     return;
                                                 ++run.endings;
                                                 run.ended = true;
                                                 loop.quit();
                                             });
    try {
        pipeline.ConvertClick();
    } catch (const std::exception& error) {
        run.escaped = QString::fromLocal8Bit(error.what());
    }
    if (!run.ended) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Anything queued behind the end (a second ending would be a fault) is let in.
    QEventLoop settle;
    QTimer::singleShot(20, &settle, &QEventLoop::quit);
    settle.exec();
    QObject::disconnect(connection);
    return run;
}

// What a compile left in the work directory; the owner mark belongs to the
// directory itself and lives as long as it does.
inline QStringList WorkFilesLeft(const TCompilePipeline& pipeline)
{
    QStringList left =
        QDir(pipeline.WorkDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left.removeAll(QString::fromLatin1(kOwnerMarkName));
    return left;
}
