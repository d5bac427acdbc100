#pragma once

// A cheat file read on a thread of the pool, so that a 50 MB database does not
// hold up the window: the result comes back on the owner's thread through
// Finished. While it reads, the application shows the busy cursor. Started
// anew, cancelled or destroyed before the result, the earlier read is dropped:
// it ends on its own thread and frees what it read, and nothing waits for it.

#include "cheatfiles/CheatFileStore.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <memory>

// Shared, so that a database read once is not copied on its way.
using TCheatFileRead = std::shared_ptr<const TCheatFileLoad>;

class TCheatFileReading : public QObject {
    Q_OBJECT

public:
    explicit TCheatFileReading(QObject* parent = nullptr);
    ~TCheatFileReading() override;

    void Start(const QString& path);
    void Cancel();
    bool IsReading() const { return m_watcher != nullptr; }
    // The file being read, or last read.
    const QString& Path() const { return m_path; }

signals:
    void Started(const QString& path);
    void Finished(const TCheatFileRead& load);

private:
    class TBusyCursor;

    QString m_path;
    std::unique_ptr<QFutureWatcher<TCheatFileRead>> m_watcher;  // while reading
    std::unique_ptr<TBusyCursor> m_busy;                        // while reading
};
