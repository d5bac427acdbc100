#include "pipeline/CompilePipeline.h"

#include "listing/CodeListing.h"
#include "pipeline/CodeCheckRun.h"
#include "pipeline/CommandLine.h"
#include "pipeline/DosCommand.h"
#include "pipeline/RunAndWait.h"
#include "pipeline/SourceWrapper.h"
#include "pipeline/ToolResources.h"
#include "pipeline/ToolStaging.h"
#include "pipeline/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <span>
#include <stdexcept>

namespace {

// The work files, by the bare names the command lines use.
const QString kAssemblerFile = QStringLiteral("arm_as.exe");
const QString kObjcopyFile = QStringLiteral("arm_objcopy.exe");
const QString kSourceFile = QStringLiteral("src.s");
const QString kObjectFile = QStringLiteral("s.o");
const QString kImageFile = QStringLiteral("s.bin");

const QString kAssemblerCommand = QStringLiteral("arm_as.exe -o s.o src.s");
const QString kObjcopyCommand = QStringLiteral("arm_objcopy.exe -O binary s.o s.bin");

const QString kFailureMessage = QStringLiteral("An error has occured");
const QString kErrorMarker = QStringLiteral("Error");

// A failed step whose cause the user is not told; only kFailureMessage shows.
class TStepFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool IsExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// A plain write, not a QSaveFile: src.s lives for one compile, and the sync
// to disk that a safe save ends with would cost more than the assembler.
void WriteSource(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw TStepFailure("src.s cannot be created");
    if (!WriteWrappedSource(file, text))
        throw TStepFailure("src.s cannot be written");
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw TStepFailure("src.s cannot be closed");
}

}  // namespace

TCompilePipeline::TCompilePipeline(TWindowState& window, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_resources(EmbeddedToolResources())
    , m_dosCommand(std::make_unique<TDosCommand>())
{
    TDosCommand& capture = *m_dosCommand;
    capture.CommandLine = kAssemblerCommand;
    capture.InputToOutput = false;
    capture.MaxTimeAfterBeginning = 0;
    capture.MaxTimeAfterLastOutput = 0;
}

TCompilePipeline::~TCompilePipeline()
{
    // The assembler runs inside the work directory: stop it before the
    // directory goes.
    m_dosCommand.reset();
    m_workDir.reset();
}

TDosCommand& TCompilePipeline::DosCommand1()
{
    return *m_dosCommand;
}

void TCompilePipeline::SetToolResources(std::shared_ptr<const TToolResources> resources)
{
    m_resources = resources ? std::move(resources) : EmbeddedToolResources();
}

QString TCompilePipeline::WorkDirectory() const
{
    return m_workDir ? m_workDir->path() : QString();
}

std::optional<QDir> TCompilePipeline::PrepareWorkDirectory()
{
    // Made again if something (a cleaner of the temporary folder) took it away.
    if (m_workDir && QFileInfo(m_workDir->path()).isDir())
        return QDir(m_workDir->path());

    // An empty temporary path means the folder named by TMPDIR does not exist;
    // the template must then not fall back to the root folder.
    const QString tempRoot = QDir::tempPath();
    if (tempRoot.isEmpty()) {
        m_window.ShowErrorMessage(QStringLiteral("Cannot create a work directory in \"%1\". The folder does not exist")
                                      .arg(QDir::toNativeSeparators(qEnvironmentVariable("TMPDIR"))));
        return std::nullopt;
    }
    auto workDir = std::make_unique<QTemporaryDir>(tempRoot + QStringLiteral("/vendrel-XXXXXX"));
    if (!workDir->isValid()) {
        m_window.ShowErrorMessage(QStringLiteral("Cannot create a work directory in \"%1\". %2")
                                      .arg(QDir::toNativeSeparators(tempRoot), workDir->errorString()));
        return std::nullopt;
    }
    m_workDir = std::move(workDir);
    return QDir(m_workDir->path());
}

void TCompilePipeline::ConvertClick()
{
    m_window.SetCompileEnabled(false);

    const std::optional<QDir> work = PrepareWorkDirectory();
    if (!work) {
        m_window.SetCompileEnabled(true);
        return;
    }

    QString source;
    try {
        StageTool(*m_resources, QStringLiteral("ARMas"), work->filePath(kAssemblerFile));
        StageTool(*m_resources, QStringLiteral("ARMobjcopy"), work->filePath(kObjcopyFile));
        m_window.ErrorLines().ClearLines();
        // The text is taken now; it is wrapped on its way into src.s.
        source = m_window.SourceText();
    } catch (...) {
        // The error itself is the caller's to show; Compile must not stay off.
        m_window.SetCompileEnabled(true);
        throw;
    }

    if (!IsExistingFile(work->filePath(kAssemblerFile))) {
        m_window.ShowErrorMessage(QStringLiteral("Could not find arm-eabi-as.exe"));
        m_window.SetCompileEnabled(true);
        return;
    }
    if (!IsExistingFile(work->filePath(kObjcopyFile))) {
        m_window.ShowErrorMessage(QStringLiteral("Could not find arm-eabi-objcopy.exe"));
        m_window.SetCompileEnabled(true);
        return;
    }

    try {
        WriteSource(work->filePath(kSourceFile), source);
        TDosCommand& capture = *m_dosCommand;
        capture.OnTerminated = [this](QObject* sender) { onterminatedDosCommand(sender); };
        capture.OutputLines = &m_window.ErrorLines();
        capture.WorkingDirectory = work->path();
        // A program that cannot be started (not executable, a folder mounted
        // noexec) throws here and ends the compile through the handler below,
        // never leaving Compile disabled.
        capture.Execute();
    } catch (const std::exception&) {
        QFile::remove(work->filePath(kObjcopyFile));
        QFile::remove(work->filePath(kAssemblerFile));
        QFile::remove(work->filePath(kSourceFile));
        m_window.ShowErrorMessage(kFailureMessage);
        m_window.SetCompileEnabled(true);
    }
}

void TCompilePipeline::onterminatedDosCommand(QObject* /*sender*/)
{
    // Without a work directory there is nothing to complete, and running a
    // bare tool name anywhere else must never happen.
    if (!m_workDir) {
        m_window.ShowErrorMessage(kFailureMessage);
        m_window.SetCompileEnabled(true);
        return;
    }
    const QDir work(m_workDir->path());

    try {
        // The exit code tells nothing the missing image would not.
        RunAndWait(kObjcopyCommand, SW_HIDE, work.path());
        // The code checks read s.o before it goes; their lines join Errors with the listing.
        m_codeCheckFindings = 0;
        const TCodeCheckResult checked =
            m_codeChecksEnabled ? RunCodeChecks(ResolveCommandLine(kAssemblerCommand, work.path()), work.path(),
                                                work.filePath(kObjectFile), m_window.SelectedCodeStyle())
                                : TCodeCheckResult();

        for (const QString& name : {kSourceFile, kObjectFile, kObjcopyFile, kAssemblerFile})
            QFile::remove(work.filePath(name));

        QFile image(work.filePath(kImageFile));
        if (!image.open(QIODevice::ReadOnly))
            throw TStepFailure("s.bin cannot be opened");

        // Taken now: a style picked while objcopy ran counts.
        const TCodeStyle style = m_window.SelectedCodeStyle();

        if (m_window.ErrorLines().LinesText().contains(kErrorMarker, Qt::CaseSensitive)) {
            m_window.SetOutputText(QString());
        } else {
            const QByteArray bytes = image.readAll();
            if (image.error() != QFileDevice::NoError || bytes.size() != image.size())
                throw TStepFailure("s.bin cannot be read to its end");
            m_window.ErrorLines().ApplyLines(checked.Lines, false);
            m_codeCheckFindings = checked.Lines.size();
            const std::string listing = BuildCodeListing(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
                style, checked.Entry);
            m_window.SetOutputText(QString::fromLatin1(listing.data(), static_cast<qsizetype>(listing.size())));
        }
    } catch (const std::exception&) {
        // s.bin, if it was open, has been closed on the way here.
        m_window.ShowErrorMessage(kFailureMessage);
    }

    QFile::remove(work.filePath(kImageFile));
    m_window.SetCompileEnabled(true);
}
