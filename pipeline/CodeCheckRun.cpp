#include "pipeline/CodeCheckRun.h"

#include "checks/CodeChecks.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <string>
#include <vector>

namespace {

const QString kSourceName = QStringLiteral("src.s");
const QString kArm7Object = QStringLiteral("arm7.o");
const QString kLinesObject = QStringLiteral("lines.o");
const QString kLinesListing = QStringLiteral("lines.lst");

}  // namespace

TCodeCheckRun::TCodeCheckRun(TProgramCall assembly, QString workDirectory)
    : m_assembly(std::move(assembly))
    , m_workDirectory(std::move(workDirectory))
{
    // The messages are all that is wanted of it, in one stream.
    m_arm7.setProcessChannelMode(QProcess::MergedChannels);
    Start(m_arm7, {QStringLiteral("-mcpu=arm7tdmi")}, kArm7Object);
}

TCodeCheckRun::~TCodeCheckRun()
{
    if (m_arm7.state() != QProcess::NotRunning) {
        m_arm7.kill();
        m_arm7.waitForFinished();
    }
    const QDir work(m_workDirectory);
    for (const QString& name : {kArm7Object, kLinesObject, kLinesListing})
        QFile::remove(work.filePath(name));
}

void TCodeCheckRun::Start(QProcess& process, const QStringList& options, const QString& objectFile) const
{
    QStringList arguments = options;
    for (qsizetype i = 0; i < m_assembly.Arguments.size(); ++i) {
        arguments.append(m_assembly.Arguments.at(i));
        if (m_assembly.Arguments.at(i) == QLatin1String("-o") && i + 1 < m_assembly.Arguments.size()) {
            arguments.append(objectFile);
            ++i;
        }
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(m_workDirectory);
    process.start(m_assembly.Program, arguments);
}

void TCodeCheckRun::WaitFor(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The window stays responsive meanwhile, as it does while objcopy runs.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
}

TCodeCheckResult TCodeCheckRun::Finish(const QString& objectFile, TCodeStyle style)
{
    WaitFor(m_arm7);
    std::vector<std::string> messages;
    for (const QByteArray& line : m_arm7.readAll().split('\n'))
        messages.push_back(line.trimmed().toStdString());

    const QDir work(m_workDirectory);
    const TLineInfoAssembly lineInfo = [&]() -> std::optional<TLineInfoFiles> {
        QProcess lines;
        lines.setStandardOutputFile(QProcess::nullDevice());
        lines.setStandardErrorFile(QProcess::nullDevice());
        Start(lines, {QStringLiteral("-g"), QStringLiteral("-aln=") + kLinesListing}, kLinesObject);
        WaitFor(lines);
        if (lines.exitStatus() != QProcess::NormalExit || lines.exitCode() != 0)
            return std::nullopt;
        return TLineInfoFiles{QFile::encodeName(work.filePath(kLinesObject)).toStdString(),
                              QFile::encodeName(work.filePath(kLinesListing)).toStdString()};
    };

    const TCodeCheckReport report = CheckCode(QFile::encodeName(objectFile).toStdString(), messages, style,
                                              kSourceName.toStdString(), lineInfo);
    TCodeCheckResult result;
    result.Entry = report.Entry;
    for (const TCodeFinding& finding : report.Findings)
        result.Lines.append(QString::fromLocal8Bit(FindingLine(finding)));
    return result;
}
