#include "app/CheatFileReading.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

class TCheatFileReading::TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

TCheatFileReading::TCheatFileReading(QObject* parent)
    : QObject(parent)
{
}

TCheatFileReading::~TCheatFileReading() = default;

void TCheatFileReading::Start(const QString& path)
{
    Cancel();
    m_path = path;
    m_watcher = std::make_unique<QFutureWatcher<TCheatFileRead>>();
    connect(m_watcher.get(), &QFutureWatcherBase::finished, this, [this] {
        // Done before Finished, whose slots may start the next read or delete
        // this object; the watcher is deleted once its signal has returned.
        const TCheatFileRead load = m_watcher->result();
        m_watcher.release()->deleteLater();
        m_busy.reset();
        emit Finished(load);
    });
    m_busy = std::make_unique<TBusyCursor>();
    m_watcher->setFuture(QtConcurrent::run([path] { return std::make_shared<const TCheatFileLoad>(LoadCheatFile(path)); }));
    emit Started(path);
}

void TCheatFileReading::Cancel()
{
    // The read itself cannot be stopped; its result is no longer wanted.
    m_watcher.reset();
    m_busy.reset();
}
