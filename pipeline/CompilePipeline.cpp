#include "pipeline/CompilePipeline.h"

#include "checks/CodeChecks.h"
#include "checks/ObjectImageSize.h"
#include "listing/CodeListing.h"
#include "checks/CodeEntry.h"
#include "pipeline/CommandLine.h"
#include "pipeline/DosCommand.h"
#include "pipeline/LimitMessages.h"
#include "pipeline/PlacedLink.h"
#include "pipeline/PlainWindowState.h"
#include "pipeline/RunAndWait.h"
#include "pipeline/SourceWrapper.h"
#include "pipeline/ToolResources.h"
#include "pipeline/ToolStaging.h"
#include "pipeline/WindowState.h"
#include "platform/WorkDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <future>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

// The work files, by the bare names the tools are given.
constexpr const char* kAssemblerFile = "arm_as.exe";
constexpr const char* kObjcopyFile = "arm_objcopy.exe";
constexpr const char* kSourceFile = "src.s";
constexpr const char* kObjectFile = "s.o";
constexpr const char* kImageFile = "s.bin";
// A placed code's link step.
constexpr const char* kLinkerFile = "arm_ld.exe";
constexpr const char* kLinkerScriptFile = "link.ld";
constexpr const char* kLinkedFile = "s.elf";

const QString kErrorMarker = QStringLiteral("Error");

// The tools start in the root folder and enter the work directory by its
// descriptor (TChildSetup): no path to it is followed at the start.
const QString kToolStartDirectory = QStringLiteral("/");

// The work directory's path as text (the system's bytes, decoded).
QString PathOf(const TWorkDirectory& work)
{
    return QFile::decodeName(QByteArray::fromStdString(work.Path()));
}

// The path the child of a tool run from `toolFd` is given as its program.
QString ProgramPath(const TWorkDirectory& work, int toolFd, const char* name)
{
    return QFile::decodeName(QByteArray::fromStdString(ToolProgramPath(work.Path(), toolFd, name)));
}

std::unique_ptr<TInMemoryTool> MakeInMemoryTool(const char* name, const QByteArray& image)
{
    return TInMemoryTool::Make(name, std::string_view(image.constData(), static_cast<std::size_t>(image.size())));
}

// A failed step whose cause the user is not told; only kFailureMessage shows.
class TStepFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A plain write, not a QSaveFile: src.s lives for one compile, and the sync
// to disk that a safe save ends with would cost more than the assembler.
void WriteSource(const TWorkDirectory& work, const QString& text, TSourceEncoding encoding)
{
    const int fd = work.Open(kSourceFile, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        throw TStepFailure("src.s cannot be created");
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        CloseDescriptor(fd);
        throw TStepFailure("src.s cannot be opened");
    }
    if (!WriteWrappedSource(file, text, encoding))
        throw TStepFailure("src.s cannot be written");
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw TStepFailure("src.s cannot be closed");
}

void WriteWorkFile(const TWorkDirectory& work, const char* name, const QByteArray& bytes)
{
    const int fd = work.Open(name, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        throw TStepFailure("a work file cannot be created");
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        CloseDescriptor(fd);
        throw TStepFailure("a work file cannot be opened");
    }
    if (file.write(bytes) != bytes.size())
        throw TStepFailure("a work file cannot be written");
    file.close();
}

// The tool as its child sees it: run by descriptor, named as the work file.
TChildSetup ToolSetup(const TWorkDirectory& work, int toolFd, const char* name, const QStringList& arguments,
                      const TToolLimits& limits)
{
    TChildSetup setup;
    setup.Limits = limits;
    setup.WorkingDirectoryFd = work.Fd();
    setup.ExecutableFd = toolFd;
    setup.Argv.emplace_back(name);
    for (const QString& argument : arguments)
        setup.Argv.push_back(QFile::encodeName(argument).toStdString());
    return setup;
}

QString OverTheLimitMessage(std::uint64_t size, qint64 limit)
{
    return QStringLiteral("The assembled code is %1 bytes long, more than the limit of %2 bytes").arg(size).arg(limit);
}

// The image objcopy would make of s.o is over `limit` bytes: its size, read
// from the section headers; nothing when it is within the limit or unknown.
std::optional<std::uint64_t> ImageOverTheLimit(const TWorkDirectory& work, qint64 limit)
{
    const TFileDescriptor object(work.Open(kObjectFile, O_RDONLY));
    const std::optional<std::uint64_t> size = BinaryImageSize(object.Get());
    if (!size || limit < 0 || *size <= static_cast<std::uint64_t>(limit))
        return std::nullopt;
    return size;
}

// The image objcopy -O binary would make of s.o, when it can be read here
// byte for byte (ReadBinaryImage); nothing when objcopy must make it. An image
// over a negative limit is left to objcopy, as every image was.
std::optional<QByteArray> ImageReadWithoutObjcopy(const TWorkDirectory& work, qint64 limit)
{
    const TFileDescriptor object(work.Open(kObjectFile, O_RDONLY));
    const std::optional<std::vector<std::uint8_t>> image =
        ReadBinaryImage(object.Get(), static_cast<std::uint64_t>(std::max<qint64>(limit, 0)));
    if (!image)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(image->data()), static_cast<qsizetype>(image->size()));
}

// The signal that ended a tool, if one did.
std::optional<int> EndingSignal(const TToolEnd& end)
{
    return end.Kind == TToolEndKind::Crashed ? std::optional<int>(end.Code) : std::nullopt;
}

bool g_abandonedDirectoriesRemoved = false;

// The assembler's image made by a TAssemblerImageAhead, until a pipeline takes it.
std::future<std::unique_ptr<TInMemoryTool>>& AssemblerImageAhead()
{
    static std::future<std::unique_ptr<TInMemoryTool>> image;
    return image;
}

}  // namespace

const QString TCompilePipeline::kStoppedLine = QStringLiteral("The compile was stopped.");
const QString TCompilePipeline::kFailureMessage = QStringLiteral("An error has occured");

TCompilePipeline::TCompilePipeline(TWindowState& window, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_resources(EmbeddedToolResources())
    , m_dosCommand(std::make_unique<TDosCommand>())
{
    TDosCommand& capture = *m_dosCommand;
    capture.MaxTimeAfterBeginning = 0;
    capture.MaxTimeAfterLastOutput = 0;
}

TAssemblerImageAhead::TAssemblerImageAhead()
{
    std::future<std::unique_ptr<TInMemoryTool>>& ahead = AssemblerImageAhead();
    if (ahead.valid())
        return;
    ahead = std::async(std::launch::async, [] {
        return MakeInMemoryTool(kAssemblerFile, FindToolImage(*EmbeddedToolResources(), QStringLiteral("ARMas")));
    });
}

TAssemblerImageAhead::~TAssemblerImageAhead()
{
    std::future<std::unique_ptr<TInMemoryTool>>& ahead = AssemblerImageAhead();
    if (!ahead.valid())
        return;
    try {
        ahead.get();
    } catch (const std::exception&) {
        // Never used: nothing to tell.
    }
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
    m_assemblerImage.reset();
    m_objcopyImage.reset();
    m_linkerImage.reset();
}

void TCompilePipeline::SetToolPlacement(TToolPlacement placement)
{
    m_placement = placement;
    m_assemblerImage.reset();
    m_objcopyImage.reset();
    m_linkerImage.reset();
}

void TCompilePipeline::SetIncludeDirectories(const QStringList& directories)
{
    m_includeDirectories = directories;
}

void TCompilePipeline::SetImageSizeLimit(qint64 bytes)
{
    m_imageSizeLimit = bytes;
}

TToolLimits TCompilePipeline::ToolLimits() const
{
    return WithRoomForImage(m_toolLimits, m_imageSizeLimit);
}

QString TCompilePipeline::WorkDirectory() const
{
    return m_workDir ? PathOf(*m_workDir) : QString();
}

std::optional<QString> TCompilePipeline::ListingInStyle(TCodeStyle style) const
{
    if (!m_lastImage || m_compiling)
        return std::nullopt;
    return MakeListing(*m_lastImage, style);
}

std::optional<QStringList> TCompilePipeline::FindingsInStyle(TCodeStyle style) const
{
    if (!m_lastImage || m_compiling || !m_findingsForEveryStyle)
        return std::nullopt;
    return m_lastFindings[style];
}

void TCompilePipeline::ForgetListing()
{
    m_lastImage.reset();
    m_lastFindings = {};
}

QString TCompilePipeline::MakeListing(const QByteArray& image, TCodeStyle style) const
{
    // A placed code has one listing whatever the style.
    if (m_placedListing)
        return *m_placedListing;
    const std::string listing = BuildCodeListing(
        std::span(reinterpret_cast<const std::uint8_t*>(image.constData()), static_cast<std::size_t>(image.size())),
        style, m_lastEntry);
    return QString::fromLatin1(listing.data(), static_cast<qsizetype>(listing.size()));
}

TCodeCheckResult TCompilePipeline::CheckObject(TCodeStyle style)
{
    const TWorkDirectory& work = *m_workDir;
    const TAssemblerRun assemble = [this, &work](const QStringList& arguments, TLineSink* output, bool* outputCut) {
        TRunOptions options;
        options.Child = ToolSetup(work, m_assemblerFd.Get(), kAssemblerFile, arguments, ToolLimits());
        options.OutputLines = output;
        options.OutputCut = outputCut;
        // Esc ends the run; the checks then start nothing more.
        options.StopRequested = &m_stopRequested;
        if (m_stopRequested)
            return RunAndWaitNotStarted;
        const TToolEnd end =
            RunToolAndWait({ProgramPath(work, m_assemblerFd.Get(), kAssemblerFile), arguments},
                           kToolStartDirectory, options);
        return end.Kind == TToolEndKind::Exited ? static_cast<quint32>(end.Code) : RunAndWaitNotStarted;
    };
    TCodeTarget target;
    target.Placed = m_codePlacement.Placed;
    target.Arm9 = m_codePlacement.Placed && m_codePlacement.Cpu == TCpu::Arm9;
    target.Hooked = m_codePlacement.Placed && m_codePlacement.Hook.has_value();
    return RunCodeChecks(AssemblerArguments(), assemble, work, kObjectFile, style, m_imageSizeLimit, target,
                         m_findingsForEveryStyle);
}

bool TCompilePipeline::PrepareWorkDirectory()
{
    // Made again if it is gone or is no longer the directory made here: a
    // link or another folder in its place is never entered.
    if (m_workDir && m_workDir->IsIntact())
        return true;
    m_workDir.reset();

    // An empty temporary path means the folder named by TMPDIR does not exist;
    // the directory must then not be made in the root folder.
    const QString tempRoot = QDir::tempPath();
    if (tempRoot.isEmpty()) {
        EndWithoutListing(QStringLiteral("Cannot create a work directory in \"%1\". The folder does not exist")
                              .arg(QDir::toNativeSeparators(qEnvironmentVariable("TMPDIR"))));
        return false;
    }
    std::string reason;
    m_workDir = TWorkDirectory::Create(QFile::encodeName(tempRoot).toStdString(), reason);
    if (!m_workDir) {
        EndWithoutListing(QStringLiteral("Cannot create a work directory in \"%1\". %2")
                              .arg(QDir::toNativeSeparators(tempRoot), QString::fromLocal8Bit(reason)));
        return false;
    }
    return true;
}

// In memory: the assembler's image is made at the first compile and kept.
// objcopy's is looked up here, so that a missing one ends the compile before
// it starts, but made only when a compile is about to run it (PrepareObjcopy):
// a placed code never does, nor an engine's code whose image is read here. In
// the work directory: both staged for this compile. Either way a tool then
// runs from a descriptor of this compile.
void TCompilePipeline::PrepareTools()
{
    m_assemblerFd.Reset();
    m_objcopyFd.Reset();
    if (m_placement == TToolPlacement::InMemory) {
        if (!m_assemblerImage) {
            // One made ahead is taken, with whatever making it threw.
            std::future<std::unique_ptr<TInMemoryTool>>& ahead = AssemblerImageAhead();
            if (ahead.valid() && m_resources == EmbeddedToolResources())
                m_assemblerImage = ahead.get();
            else
                m_assemblerImage =
                    MakeInMemoryTool(kAssemblerFile, FindToolImage(*m_resources, QStringLiteral("ARMas")));
            if (!m_assemblerImage)
                m_placement = TToolPlacement::WorkDirectory;
        }
        if (m_placement == TToolPlacement::InMemory) {
            if (!m_objcopyImage)
                FindToolImage(*m_resources, QStringLiteral("ARMobjcopy"));
            m_assemblerFd.Reset(DuplicateDescriptor(m_assemblerImage->Fd()));
            return;
        }
        m_assemblerImage.reset();
        m_objcopyImage.reset();
    }
    const TWorkDirectory& work = *m_workDir;
    StageTool(*m_resources, QStringLiteral("ARMas"), work.Fd(), PathOf(work), kAssemblerFile);
    StageTool(*m_resources, QStringLiteral("ARMobjcopy"), work.Fd(), PathOf(work), kObjcopyFile);
}

void TCompilePipeline::PrepareObjcopy()
{
    if (m_objcopyFd.IsValid())
        return;
    if (!m_objcopyImage)
        m_objcopyImage = MakeInMemoryTool(kObjcopyFile, FindToolImage(*m_resources, QStringLiteral("ARMobjcopy")));
    if (m_objcopyImage) {
        m_objcopyFd.Reset(DuplicateDescriptor(m_objcopyImage->Fd()));
        return;
    }
    // The system ran the assembler from memory but made no in-memory file of
    // objcopy: staged for this compile.
    const TWorkDirectory& work = *m_workDir;
    StageTool(*m_resources, QStringLiteral("ARMobjcopy"), work.Fd(), PathOf(work), kObjcopyFile);
    if (work.IsRegularFile(kObjcopyFile))
        m_objcopyFd.Reset(work.Open(kObjcopyFile, O_RDONLY));
}

bool TCompilePipeline::PrepareLinker()
{
    m_linkerFd.Reset();
    const TWorkDirectory& work = *m_workDir;
    if (m_placement == TToolPlacement::InMemory) {
        if (!m_linkerImage)
            m_linkerImage = MakeInMemoryTool(kLinkerFile, FindToolImage(*m_resources, QStringLiteral("ARMld")));
        if (m_linkerImage) {
            m_linkerFd.Reset(DuplicateDescriptor(m_linkerImage->Fd()));
            return m_linkerFd.IsValid();
        }
    }
    StageTool(*m_resources, QStringLiteral("ARMld"), work.Fd(), PathOf(work), kLinkerFile);
    if (work.IsRegularFile(kLinkerFile))
        m_linkerFd.Reset(work.Open(kLinkerFile, O_RDONLY));
    return m_linkerFd.IsValid();
}

QStringList TCompilePipeline::AssemblerArguments() const
{
    // Relative `.include` and `.incbin` paths are searched in the work
    // directory (where src.s is) and then in these folders.
    QStringList arguments = PlacedAssemblerOptions(m_codePlacement);
    if (m_codeChecksEnabled)
        arguments << CodeCheckAssemblerOptions();
    const QStringList directories =
        m_includeDirectories.isEmpty() ? QStringList{QDir::currentPath()} : m_includeDirectories;
    for (const QString& directory : directories)
        arguments << QStringLiteral("-I") << QDir(directory).absolutePath();
    arguments << QStringLiteral("-o") << QString::fromLatin1(kObjectFile) << QString::fromLatin1(kSourceFile);
    return arguments;
}

void TCompilePipeline::StartWorkBeside()
{
    // Once for the pipeline's first compile; later ones find the library open.
    if (m_workBeside.joinable())
        return;
    // What instances killed earlier left behind goes with the program's first
    // compile, not at its start.
    const bool sweep = !g_abandonedDirectoriesRemoved;
    g_abandonedDirectoriesRemoved = true;
    const bool openChecks = m_codeChecksEnabled;
    if (!sweep && !openChecks)
        return;
    const std::string parent = QFile::encodeName(QFileInfo(PathOf(*m_workDir)).path()).toStdString();
    // One thread for both while the assembler runs: the completion step finds
    // the library open, and the main thread is free for the assembler's lines.
    const auto work = [sweep, openChecks, parent] {
        if (openChecks)
            PrepareCodeChecks();
        if (sweep)
            RemoveAbandonedWorkDirectories(parent);
    };
    try {
        m_workBeside = std::jthread(work);
    } catch (const std::system_error&) {
        // No thread to spare: done here while the assembler runs.
        work();
    }
}

void TCompilePipeline::RemoveCompileFiles()
{
    RemoveWorkFiles({kSourceFile, kObjectFile, kCheckDependencyFile, kLinkedFile, kLinkerScriptFile, kObjcopyFile,
                     kAssemblerFile, kLinkerFile});
}

void TCompilePipeline::RemoveWorkFiles(std::initializer_list<const char*> names)
{
    if (!m_workDir)
        return;
    for (const char* name : names)
        m_workDir->Remove(name);
}

void TCompilePipeline::EndCompile(const std::optional<QByteArray>& image, TCodeStyle style, const QString& message)
{
    m_compiling = false;
    m_objcopyRunning = false;
    m_checksRunning = false;
    m_assemblerFd.Reset();
    m_objcopyFd.Reset();
    m_linkerFd.Reset();
    m_lastImage = image;
    m_window.SetOutputText(image ? MakeListing(*image, style) : QString());
    if (!message.isEmpty())
        m_window.ShowErrorMessage(message);
    m_window.SetCompileEnabled(true);
}

void TCompilePipeline::EndWithoutListing(const QString& message)
{
    EndCompile(std::nullopt, csArdsStandard, message);
}

void TCompilePipeline::ConvertClick()
{
    m_compiling = true;
    m_stopRequested = false;
    m_lastImage.reset();
    m_placedListing.reset();
    m_lastEntry = ceArm;
    m_lastFindings = {};
    m_codeCheckFindings = 0;
    m_window.SetCompileEnabled(false);

    if (!PrepareWorkDirectory())
        return;
    const TWorkDirectory& work = *m_workDir;

    QString source;
    try {
        PrepareTools();
        m_window.ErrorLines().ClearLines();
        // The text is taken now; it is wrapped on its way into src.s.
        source = m_window.SourceText();
    } catch (...) {
        // The error itself is the caller's to show; Compile must not stay off.
        EndWithoutListing();
        throw;
    }

    if (m_placement == TToolPlacement::WorkDirectory) {
        // Opened once found: what runs is the file checked here, whatever
        // later takes its name.
        const auto openTool = [&work](const char* name) {
            return work.IsRegularFile(name) ? TFileDescriptor(work.Open(name, O_RDONLY)) : TFileDescriptor();
        };
        m_assemblerFd = openTool(kAssemblerFile);
        if (!m_assemblerFd.IsValid()) {
            EndWithoutListing(QStringLiteral("Could not find arm-eabi-as.exe"));
            return;
        }
        m_objcopyFd = openTool(kObjcopyFile);
        if (!m_objcopyFd.IsValid()) {
            EndWithoutListing(QStringLiteral("Could not find arm-eabi-objcopy.exe"));
            return;
        }
    }

    // Where the code goes: the settings at the top of the source, with the
    // command line's over them. A wrong setting ends the compile like an
    // assembler error, on its line.
    {
        const TSourceSettings read = ReadPlacementSettings(source.toStdString());
        std::string error;
        m_codePlacement = ResolvePlacement(read.Settings, m_placementOverrides, error);
        QStringList wrong;
        for (const TSettingError& setting : read.Errors)
            wrong.append(SettingErrorLine(setting.Line, setting.Text));
        if (wrong.isEmpty() && !error.empty())
            wrong.append(SettingErrorLine(0, error));
        if (!wrong.isEmpty()) {
            m_codePlacement = TPlacement();
            m_window.ErrorLines().ApplyLines(wrong, false);
            RemoveWorkFiles({kObjcopyFile, kAssemblerFile, kLinkerFile});
            EndWithoutListing();
            return;
        }
    }
    if (m_codePlacement.Placed) {
        m_window.ErrorLines().ApplyLines({PlacementLine(m_codePlacement)}, false);
        bool found = false;
        try {
            found = PrepareLinker();
        } catch (...) {
            EndWithoutListing();
            throw;
        }
        if (!found) {
            EndWithoutListing(QStringLiteral("Could not find arm-eabi-ld.exe"));
            return;
        }
    }

    try {
        WriteSource(work, source, m_sourceEncoding);
        const QStringList arguments = AssemblerArguments();
        TDosCommand& capture = *m_dosCommand;
        capture.OnTerminated = [this](QObject* sender) { onterminatedDosCommand(sender); };
        capture.OutputLines = &m_window.ErrorLines();
        capture.Program = ProgramPath(work, m_assemblerFd.Get(), kAssemblerFile);
        capture.Arguments = arguments;
        capture.Child = ToolSetup(work, m_assemblerFd.Get(), kAssemblerFile, arguments, ToolLimits());
        capture.WorkingDirectory = kToolStartDirectory;
        // A program that cannot be started (not executable, a folder mounted
        // noexec) throws here and ends the compile through the handler below,
        // never leaving Compile disabled.
        capture.Execute();
        StartWorkBeside();
    } catch (const TCreateProcessError&) {
        // A system that makes in-memory files but will not run them: the
        // tools are staged as files from now on, and this compile tries again.
        if (m_placement == TToolPlacement::InMemory) {
            SetToolPlacement(TToolPlacement::WorkDirectory);
            RemoveWorkFiles({kSourceFile});
            ConvertClick();
            return;
        }
        RemoveWorkFiles({kObjcopyFile, kAssemblerFile, kLinkerFile, kSourceFile});
        EndWithoutListing(kFailureMessage);
    } catch (const std::exception&) {
        RemoveWorkFiles({kObjcopyFile, kAssemblerFile, kLinkerFile, kSourceFile});
        EndWithoutListing(kFailureMessage);
    }
}

bool TCompilePipeline::StopCompile()
{
    if (!m_compiling)
        return false;
    if (m_objcopyRunning || m_checksRunning) {
        // RunAndWait kills objcopy, or the checks' assembler, between its
        // slices; the completion step then ends the compile.
        m_stopRequested = true;
        return true;
    }
    if (!m_dosCommand->IsRunning())
        return false;
    m_dosCommand->Stop();
    m_window.ErrorLines().ApplyLines({kStoppedLine}, false);
    RemoveCompileFiles();
    RemoveWorkFiles({kImageFile});
    EndWithoutListing();
    return true;
}

void TCompilePipeline::NameLimitThatEnded(const QString& tool, std::optional<int> signal)
{
    const QString limit = LimitThatEnded(tool, ToolLimits(), signal, m_window.ErrorLines().LinesText());
    if (!limit.isEmpty())
        m_window.ErrorLines().ApplyLines({limit + u'.'}, false);
}

void TCompilePipeline::EndStopped()
{
    m_window.ErrorLines().ApplyLines({kStoppedLine}, false);
    RemoveCompileFiles();
    RemoveWorkFiles({kImageFile});
    EndWithoutListing();
}

void TCompilePipeline::onterminatedDosCommand(QObject* /*sender*/)
{
    // Without a work directory there is nothing to complete, and running a
    // bare tool name anywhere else must never happen.
    if (!m_workDir || !m_assemblerFd.IsValid()) {
        EndWithoutListing(kFailureMessage);
        return;
    }
    const TWorkDirectory& work = *m_workDir;

    std::optional<QByteArray> image;
    TCodeStyle style = csArdsStandard;
    QString message;
    try {
        // An assembler that failed (or was killed) leaves no object worth
        // converting; objcopy would only add a complaint about it.
        const std::optional<int> assemblerExit = m_dosCommand->ExitCode();
        if (!assemblerExit || *assemblerExit != 0 || !work.IsRegularFile(kObjectFile)) {
            NameLimitThatEnded(QStringLiteral("The assembler"), EndingSignal(m_dosCommand->End()));
            throw TStepFailure("the assembler made no object");
        }
        // Refused before objcopy writes it out: such an image can run to
        // gigabytes, while its size is in the section headers of s.o.
        if (const std::optional<std::uint64_t> size = ImageOverTheLimit(work, m_imageSizeLimit)) {
            RemoveCompileFiles();
            if (!m_window.ErrorLines().LinesContain(kErrorMarker))
                message = OverTheLimitMessage(*size, m_imageSizeLimit);
            EndCompile(std::nullopt, style, message);
            return;
        }

        // A placed code's image is read from the linked file here, as objcopy
        // would write it; an engine's code is the assembler's object, read here
        // when it is plainly one section's bytes, through objcopy (into s.bin)
        // otherwise.
        TToolEnd objcopyEnd{TToolEndKind::Exited, 0};
        std::optional<QByteArray> imageInMemory;
        if (m_codePlacement.Placed) {
            if (!LinkPlacedCode())
                return;
            const TFileDescriptor linkedFd(work.Open(kLinkedFile, O_RDONLY));
            std::optional<QByteArray> linked = LinkedImage(linkedFd.Get(), m_imageSizeLimit);
            if (!linked) {
                message = QStringLiteral("The linked code cannot be read, or it is more than the limit of %1 bytes")
                              .arg(m_imageSizeLimit);
                throw TStepFailure("no linked image");
            }
            imageInMemory = std::move(linked);
        } else {
            imageInMemory = ImageReadWithoutObjcopy(work, m_imageSizeLimit);
        }
        if (!imageInMemory) {
            PrepareObjcopy();
            if (!m_objcopyFd.IsValid())
                throw TStepFailure("objcopy cannot be staged");
            const QStringList arguments{QStringLiteral("-O"), QStringLiteral("binary"), QString::fromLatin1(kObjectFile),
                                        QString::fromLatin1(kImageFile)};
            TRunOptions options;
            options.Child = ToolSetup(work, m_objcopyFd.Get(), kObjcopyFile, arguments, ToolLimits());
            options.OutputLines = &m_window.ErrorLines();
            options.StopRequested = &m_stopRequested;
            m_objcopyRunning = true;
            objcopyEnd = RunToolAndWait({ProgramPath(work, m_objcopyFd.Get(), kObjcopyFile), arguments},
                                        kToolStartDirectory, options);
            m_objcopyRunning = false;
        }
        const bool objcopyMadeImage = objcopyEnd == TToolEnd{TToolEndKind::Exited, 0};
        if (m_stopRequested) {
            EndStopped();
            return;
        }

        // The code checks read s.o before it goes; their lines join Errors with the listing.
        m_checksRunning = m_codeChecksEnabled && objcopyMadeImage;
        const TCodeCheckResult checked = m_checksRunning ? CheckObject(m_window.SelectedCodeStyle()) : TCodeCheckResult();
        m_checksRunning = false;
        if (m_stopRequested) {
            EndStopped();
            return;
        }
        const TFileDescriptor objectFd(work.Open(kObjectFile, O_RDONLY));
        const TInstructionSet entryState =
            m_codePlacement.Placed && objcopyMadeImage ? EntryStateOf(objectFd.Get()) : TInstructionSet::Arm;
        // The state the engine enters the code in: the listing's, whether or
        // not the checks run.
        const TCodeEntry entry = objcopyMadeImage ? ReadCodeEntry(objectFd.Get(), m_imageSizeLimit) : ceArm;
        RemoveCompileFiles();
        // An image cut short (objcopy killed, disk full) is no listing.
        if (!objcopyMadeImage) {
            NameLimitThatEnded(QStringLiteral("objcopy"), EndingSignal(objcopyEnd));
            throw TStepFailure("objcopy failed");
        }

        const TFileDescriptor imageFd(imageInMemory ? -1 : work.Open(kImageFile, O_RDONLY));
        const std::optional<long long> imageSize = imageInMemory ? std::optional<long long>(imageInMemory->size())
                                                   : imageFd.IsValid() ? RegularFileSize(imageFd.Get())
                                                                       : std::nullopt;
        if (!imageSize)
            throw TStepFailure("s.bin cannot be opened");

        // Taken now: a style picked while objcopy ran counts.
        style = m_window.SelectedCodeStyle();

        if (m_window.ErrorLines().LinesContain(kErrorMarker)) {
            // No listing: Output is emptied below.
        } else if (*imageSize > m_imageSizeLimit) {
            // Refused unread: no engine holds it, and reading and listing it
            // would take the window's memory and time.
            message = OverTheLimitMessage(static_cast<std::uint64_t>(*imageSize), m_imageSizeLimit);
        } else {
            if (imageInMemory) {
                image = std::move(imageInMemory);
            } else {
                QFile file;
                if (!file.open(imageFd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                    throw TStepFailure("s.bin cannot be opened");
                QByteArray bytes = file.read(static_cast<qint64>(*imageSize) + 1);
                if (file.error() != QFileDevice::NoError || bytes.size() != static_cast<qsizetype>(*imageSize))
                    throw TStepFailure("s.bin cannot be read to its end");
                image = std::move(bytes);
            }
            if (m_codePlacement.Placed) {
                QString hookError;
                m_placedListing = PlacedListing(*image, m_codePlacement, entryState, hookError);
                if (!m_placedListing) {
                    m_window.ErrorLines().ApplyLines({SettingErrorLine(0, hookError.toStdString())}, false);
                    image.reset();
                }
            }
            if (image) {
                m_window.ErrorLines().ApplyLines(checked.Lines, false);
                m_codeCheckFindings = checked.Lines.size();
                m_lastFindings = checked.LinesByStyle;
                m_lastEntry = entry;
            }
        }
    } catch (const TStagingError& error) {
        RemoveCompileFiles();
        image.reset();
        message = QString::fromLocal8Bit(error.what());
    } catch (const std::exception&) {
        RemoveCompileFiles();
        image.reset();
        // A reason told above stays; any other failure is not told.
        if (message.isEmpty())
            message = kFailureMessage;
    }

    RemoveWorkFiles({kImageFile});
    EndCompile(image, style, message);
}

bool TCompilePipeline::LinkPlacedCode()
{
    const TWorkDirectory& work = *m_workDir;
    WriteWorkFile(work, kLinkerScriptFile, LinkerScript(m_codePlacement.Address));
    QStringList arguments = PlacedLinkerOptions(m_codePlacement);
    arguments << QStringLiteral("-T") << QString::fromLatin1(kLinkerScriptFile) << QStringLiteral("-o")
              << QString::fromLatin1(kLinkedFile) << QString::fromLatin1(kObjectFile);
    TPlainLineSink printed;
    TRunOptions options;
    options.Child = ToolSetup(work, m_linkerFd.Get(), kLinkerFile, arguments, ToolLimits());
    options.OutputLines = &printed;
    options.StopRequested = &m_stopRequested;
    m_objcopyRunning = true;
    const TToolEnd linkerEnd =
        RunToolAndWait({ProgramPath(work, m_linkerFd.Get(), kLinkerFile), arguments}, kToolStartDirectory,
                       options);
    const bool linked = linkerEnd == TToolEnd{TToolEndKind::Exited, 0};
    m_objcopyRunning = false;

    const auto endWithoutListing = [this] {
        RemoveCompileFiles();
        RemoveWorkFiles({kImageFile});
        EndWithoutListing();
        return false;
    };
    if (m_stopRequested) {
        m_window.ErrorLines().ApplyLines({kStoppedLine}, false);
        return endWithoutListing();
    }
    QStringList lines = LinkerLinesInAssemblerForm(printed.Lines(), PathOf(work));
    // A failed link always closes the error gate, whatever the linker said.
    if (!linked && !lines.join(QLatin1Char('\n')).contains(kErrorMarker, Qt::CaseSensitive))
        lines.append(SettingErrorLine(0, "the code could not be linked at " + HexAddress(m_codePlacement.Address)));
    if (!lines.isEmpty())
        m_window.ErrorLines().ApplyLines(lines, false);
    if (!linked) {
        NameLimitThatEnded(QStringLiteral("The linker"), EndingSignal(linkerEnd));
        return endWithoutListing();
    }
    if (!work.IsRegularFile(kLinkedFile))
        return endWithoutListing();
    return true;
}
