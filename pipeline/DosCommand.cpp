#include "pipeline/DosCommand.h"

#include "pipeline/CommandLine.h"
#include "pipeline/LineSink.h"
#include "pipeline/LineSplitter.h"
#include "pipeline/ToolStart.h"
#include "platform/ExitCleanup.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

// Where the program is watched: the QProcess lives on the thread of its
// TDosCommand, the UI thread. QProcess is driven by the event loop's pipe and
// child notifiers, so watching never blocks that thread; taking in a pipe-full
// of output and splitting it costs far less than applying the lines, which has
// to happen on the UI thread anyway. A thread per start would buy nothing here
// and would add hand-over and teardown across threads (a worker still posting
// lines while the capture is stopped, restarted or destroyed).
//
// Delivery: lines are coalesced and applied at most every kDeliveryIntervalMs,
// except that the first output after a quiet spell goes out at once so a
// partial line shows promptly. A large backlog is applied in parts, returning
// to the event loop after kApplyBudgetMs, so that a flood of output never
// stalls the window. Each part is sized by how long the last one took, to
// about the budget: every part costs the sink a fixed share (the window
// lays out, scrolls and repaints its box once per part), so a flood goes in
// as few parts as the budget allows.
//
// A program still running when a time limit ends the capture keeps running:
// its further output is read and thrown away, so it never blocks on a full
// pipe, and it is reaped when it exits. It is killed when the capture is
// stopped, started again or destroyed.

namespace {

constexpr qint64 kDeliveryIntervalMs = 20;
constexpr qsizetype kMinLinesPerApply = 128;
constexpr qsizetype kMaxLinesPerApply = 8192;
constexpr qint64 kApplyBudgetMs = 5;
constexpr int kReapTimeoutMs = 5000;

std::atomic<quint64> g_nextRunId{1};

std::chrono::milliseconds LimitInterval(int seconds)
{
    constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    return std::chrono::milliseconds(std::min(seconds, kMaxSeconds) * 1000);
}

}  // namespace

// One start of a program: the process, its lines not yet applied, and where
// the capture stands. Replaced by each start; a queued delivery or report
// that finds another run in its place is dropped.
class TDosCommand::Run : public QObject {
public:
    enum class TState {
        Watching,   // output is split into lines as it arrives
        Delivering, // watching has stopped; the lines left go out, then the report
        Reporting,  // OnTerminated is queued
        Done,
    };

    explicit Run(TDosCommand& owner);
    ~Run() override;

    bool Start(const TProgramCall& call, const QString& workingDirectory, const TChildSetup& child,
               int maxTimeAfterBeginning, int maxTimeAfterLastOutput);

    const quint64 Id;
    TState State = TState::Watching;
    // How the program ended; NotStarted until it has.
    TToolEnd End;

private:
    void ReadOutput();
    void StopWatching();
    void ScheduleDelivery(bool soon);
    void ReportEnd();
    static void Deliver(TDosCommand* owner, quint64 id);

    TDosCommand& m_owner;
    QProcess m_process;
    TLineSplitter m_splitter;
    TLineBatch m_pending;
    QTimer m_beginningLimit;
    QTimer m_lastOutputLimit;
    QElapsedTimer m_sinceApply;
    qsizetype m_linesPerApply = kMinLinesPerApply;
    bool m_deliveryScheduled = false;
    // Killed by a signal handler that ends the program, while it runs.
    std::unique_ptr<TExitChildRegistration> m_registration;
};

TDosCommand::Run::Run(TDosCommand& owner)
    : Id(g_nextRunId.fetch_add(1))
    , m_owner(owner)
{
    for (QTimer* limit : {&m_beginningLimit, &m_lastOutputLimit}) {
        limit->setSingleShot(true);
        limit->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_beginningLimit, &QTimer::timeout, this, [this] { StopWatching(); });
    connect(&m_lastOutputLimit, &QTimer::timeout, this, [this] { StopWatching(); });
}

TDosCommand::Run::~Run()
{
    QObject::disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kReapTimeoutMs);
    }
}

bool TDosCommand::Run::Start(const TProgramCall& call, const QString& workingDirectory, const TChildSetup& child,
                             int maxTimeAfterBeginning, int maxTimeAfterLastOutput)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { ReadOutput(); });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        m_registration.reset();
        End = FinishedToolEnd(status, exitCode);
        StopWatching();
    });
    m_registration = StartTool(m_process, call, workingDirectory, child, true);
    if (!m_registration)
        return false;

    if (maxTimeAfterBeginning > 0)
        m_beginningLimit.start(LimitInterval(maxTimeAfterBeginning));
    if (maxTimeAfterLastOutput > 0)
        m_lastOutputLimit.start(LimitInterval(maxTimeAfterLastOutput));
    return true;
}

void TDosCommand::Run::ReadOutput()
{
    const QByteArray bytes = m_process.readAllStandardOutput();
    if (State != TState::Watching)
        return;
    if (m_splitter.Feed(bytes, m_pending) > 0 && m_lastOutputLimit.isActive())
        m_lastOutputLimit.start();
    if (!m_pending.IsEmpty())
        ScheduleDelivery(false);
}

// The program has exited (all it wrote has been read by then), or a time limit
// has passed.
void TDosCommand::Run::StopWatching()
{
    if (State != TState::Watching)
        return;
    ReadOutput();
    m_splitter.Finish(m_pending);
    m_beginningLimit.stop();
    m_lastOutputLimit.stop();
    State = TState::Delivering;
    ScheduleDelivery(true);
}

void TDosCommand::Run::ScheduleDelivery(bool soon)
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    qint64 wait = 0;
    if (!soon && m_sinceApply.isValid())
        wait = std::max<qint64>(0, kDeliveryIntervalMs - m_sinceApply.elapsed());
    TDosCommand* const owner = &m_owner;
    QTimer::singleShot(std::chrono::milliseconds(wait), owner, [owner, id = Id] { Deliver(owner, id); });
}

// Runs from the event loop with the capture as context, never from inside a
// QProcess signal: the sink may stop, restart or destroy the capture.
void TDosCommand::Run::Deliver(TDosCommand* owner, quint64 id)
{
    const QPointer<TDosCommand> alive(owner);
    const auto stillCurrent = [&] { return alive && owner->m_run && owner->m_run->Id == id; };
    if (!stillCurrent())
        return;
    Run* const run = owner->m_run.get();
    run->m_deliveryScheduled = false;

    QElapsedTimer slice;
    slice.start();
    while (!run->m_pending.IsEmpty()) {
        const TLineBatch part = run->m_pending.TakeFront(run->m_linesPerApply);
        run->m_sinceApply.start();
        if (TLineSink* const sink = owner->OutputLines) {
            sink->ApplyLines(DecodeToolLines(part.Lines), part.ReplacesLast);
            if (!stillCurrent())
                return;
        }
        // A full part tells what a line costs the sink; the next one takes
        // about the budget's worth.
        if (part.Lines.size() == run->m_linesPerApply) {
            const qint64 took = std::max<qint64>(run->m_sinceApply.nsecsElapsed(), 1);
            const qint64 fit = qint64(part.Lines.size()) * kApplyBudgetMs * 1000000 / took;
            run->m_linesPerApply = std::clamp<qsizetype>(qsizetype(fit), kMinLinesPerApply, kMaxLinesPerApply);
        }
        if (!run->m_pending.IsEmpty() && slice.elapsed() >= kApplyBudgetMs) {
            run->ScheduleDelivery(true);
            return;
        }
    }
    if (run->State == TState::Delivering)
        run->ReportEnd();
}

void TDosCommand::Run::ReportEnd()
{
    State = TState::Reporting;
    TDosCommand* const owner = &m_owner;
    QMetaObject::invokeMethod(
        owner,
        [owner, id = Id] {
            Run* const run = owner->m_run.get();
            if (!run || run->Id != id || run->State != TState::Reporting)
                return;
            run->State = TState::Done;
            // A copy, so the handler may replace OnTerminated or destroy the capture.
            const auto handler = owner->OnTerminated;
            if (handler)
                handler(owner);
        },
        Qt::QueuedConnection);
}

TDosCommand::TDosCommand(QObject* parent)
    : QObject(parent)
{
}

TDosCommand::~TDosCommand() = default;

// A start ends whatever an earlier start left: its program is killed and a
// report of its end that is still queued is dropped.
void TDosCommand::Execute()
{
    const TProgramCall call = Program.isEmpty() ? ResolveCommandLine(CommandLine, WorkingDirectory)
                                                : TProgramCall{Program, Arguments};
    if (call.Program.isEmpty())
        return;
    m_run.reset();
    auto run = std::make_unique<Run>(*this);
    if (!run->Start(call, EffectiveWorkingDirectory(WorkingDirectory), Child, MaxTimeAfterBeginning,
                    MaxTimeAfterLastOutput)) {
        const QString named = Program.isEmpty() ? CommandLine : JoinCommandLine(Program, Arguments);
        throw TCreateProcessError((named + QStringLiteral(" doesn't exist.")).toLocal8Bit().toStdString());
    }
    m_run = std::move(run);
}

bool TDosCommand::IsRunning() const
{
    return m_run && m_run->State != Run::TState::Done;
}

void TDosCommand::Stop()
{
    m_run.reset();
}

std::optional<int> TDosCommand::ExitCode() const
{
    if (!m_run || m_run->End.Kind != TToolEndKind::Exited)
        return std::nullopt;
    return m_run->End.Code;
}

TToolEnd TDosCommand::End() const
{
    return m_run ? m_run->End : TToolEnd{TToolEndKind::Stopped, 0};
}
