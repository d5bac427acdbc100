#pragma once

// One compile, in two halves:
//   ConvertClick            disable Compile, make the tools runnable, empty
//                           Errors, write src.s, start the assembler under
//                           capture (with line information and the list of
//                           files it reads, for the code checks);
//   onterminatedDosCommand  (when the assembler has ended and its last line is
//                           in Errors) read the image from s.o where it is
//                           plainly one section's bytes, or else run objcopy
//                           with its messages joining Errors; run the code
//                           checks on s.o, remove the work files, list the
//                           image with the checks' findings after the
//                           assembler's lines, or empty Output; enable
//                           Compile.
// Both run on the UI thread against a TWindowState. StopCompile (Esc) ends a
// running compile early at any stage. Every ending that makes no listing
// leaves Output empty; the image of the last listing is kept, so that another
// style can list it again (ListingInStyle).
//
// The tools run from sealed in-memory files made once per pipeline, each when
// a compile first needs it (objcopy for an object whose image only it can
// make, the linker for a placed code only), or, where the system has none,
// from files staged in the work directory, always under resource limits
// (TToolLimits). The work files live in a private directory of this object's
// own (TWorkDirectory), made at the first compile, made anew when it is no
// longer the same private directory, and removed with the object; every work
// file is reached through the directory's descriptor, a compile never touches
// the current directory, and two running programs never meet.

#include "listing/CodeListing.h"
#include "listing/InputLimits.h"
#include "pipeline/CodeCheckRun.h"
#include "pipeline/SourceWrapper.h"
#include "placement/Placement.h"
#include "platform/FileDescriptor.h"
#include "platform/ToolLimits.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <thread>

class TDosCommand;
class TInMemoryTool;
class TToolResources;
class TWindowState;
class TWorkDirectory;

// Where the tools run from.
enum class TToolPlacement {
    InMemory,      // sealed in-memory files, where the system has them
    WorkDirectory, // files staged in the work directory for every compile
};

// Makes the assembler's in-memory image on a thread of its own while the
// program starts, for the first compile of a pipeline with the built-in images
// to take. An image not taken by the time this goes is waited for and
// dropped. A front end that knows a compile is coming holds one over its whole
// run, made first thing.
class TAssemblerImageAhead {
public:
    TAssemblerImageAhead();
    ~TAssemblerImageAhead();

    TAssemblerImageAhead(const TAssemblerImageAhead&) = delete;
    TAssemblerImageAhead& operator=(const TAssemblerImageAhead&) = delete;
};

class TCompilePipeline : public QObject {
    Q_OBJECT

public:
    // The largest image listed unless the limit is changed (InputLimits.h).
    static constexpr qint64 kDefaultImageSizeLimit = ::kDefaultImageSizeLimit;

    explicit TCompilePipeline(TWindowState& window, QObject* parent = nullptr);

    // A tool still running is killed, then the work directory removed.
    ~TCompilePipeline() override;

    // Errors that leave it (a tool that cannot be staged: TStagingError) come
    // after Compile has been enabled again; the caller shows them.
    void ConvertClick();
    void onterminatedDosCommand(QObject* sender);

    // Stops a running compile at any stage (the assembler, objcopy, the code
    // checks' own assembler runs): the tool is killed, Errors gets one more
    // line saying so, Output is emptied and Compile enabled. False, doing
    // nothing, when no compile runs.
    bool StopCompile();
    bool IsCompiling() const { return m_compiling; }

    // The listing of the last compile's image in `style`; nothing when the
    // last compile made no listing (or none has ended yet).
    std::optional<QString> ListingInStyle(TCodeStyle style) const;
    // The findings of the code checks for the last listing's code in
    // `style`, made with that compile; nothing when there is no listing, or
    // when the compile checked for its own style only.
    std::optional<QStringList> FindingsInStyle(TCodeStyle style) const;
    // Whether each compile also finds what the checks say for the other
    // styles (a front end where the style can change after a listing); off
    // unless set, since it costs a second pass of the checks.
    void SetFindingsForEveryStyle(bool enabled) { m_findingsForEveryStyle = enabled; }
    // The image of the last listing and its findings are dropped (the source
    // they came from has been replaced): ListingInStyle and FindingsInStyle
    // give nothing until the next compile.
    void ForgetListing();

    TDosCommand& DosCommand1();

    // Where the tool images come from; the ones built into the program unless
    // replaced.
    void SetToolResources(std::shared_ptr<const TToolResources> resources);
    void SetToolPlacement(TToolPlacement placement);
    // The placement compiles use: InMemory falls back to WorkDirectory on a
    // system without in-memory files.
    TToolPlacement ToolPlacement() const { return m_placement; }

    // The folders that `.include` and `.incbin` search after the work
    // directory, in order; when empty, the current directory of each compile.
    void SetIncludeDirectories(const QStringList& directories);

    // An image larger than this many bytes is refused before it is read.
    void SetImageSizeLimit(qint64 bytes);

    // What the tools may take of the machine; a limit that ends one is named
    // in Errors. The file size limit is raised to what the image limit needs.
    void SetToolLimits(const TToolLimits& limits) { m_toolLimits = limits; }
    TToolLimits ToolLimits() const;

    // The private work directory; empty until a compile has made it.
    QString WorkDirectory() const;

    // How the source text becomes the bytes of src.s; the local 8-bit
    // encoding unless set.
    void SetSourceEncoding(TSourceEncoding encoding) { m_sourceEncoding = encoding; }

    static const QString kStoppedLine;
    // The one message of a compile that failed for a reason the user is not
    // told; vendrel-cli recognises such a failure by it.
    static const QString kFailureMessage;

    // Placement settings that override those at the top of the source
    // (vendrel-cli's --at, --cpu, --hook, --defsym).
    void SetPlacementOverrides(const TPlacementSettings& settings) { m_placementOverrides = settings; }
    // The placement of the last compile; not Placed for an engine's code.
    const TPlacement& CodePlacement() const { return m_codePlacement; }

    // The code checks run with every compile unless switched off here.
    void SetCodeChecksEnabled(bool enabled) { m_codeChecksEnabled = enabled; }
    // Findings of the code checks added to Errors by the last compile.
    qsizetype CodeCheckFindings() const { return m_codeCheckFindings; }

private:
    bool PrepareWorkDirectory();
    void PrepareTools();
    // objcopy, for a compile that runs it; TStagingError when it cannot be made.
    void PrepareObjcopy();
    // The linker, for a placed code; false when it cannot be found.
    bool PrepareLinker();
    // Links s.o at the placement's address into s.elf, its lines joining
    // Errors; false when it failed or was stopped (the compile has ended then).
    bool LinkPlacedCode();
    QStringList AssemblerArguments() const;
    // Opens the checks' library and sweeps what killed instances left, on a
    // thread of its own while the first compile's assembler runs.
    void StartWorkBeside();
    void RemoveWorkFiles(std::initializer_list<const char*> names);
    // Every file of a compile but the image.
    void RemoveCompileFiles();
    // The end of every compile: Output gets the listing of `image` in `style`
    // or is emptied, `message` (if any) is shown, Compile is enabled.
    void EndCompile(const std::optional<QByteArray>& image, TCodeStyle style, const QString& message);
    void EndWithoutListing(const QString& message = QString());
    // Errors names the resource limit that ended `tool`, if one did.
    void NameLimitThatEnded(const QString& tool, std::optional<int> signal);
    // Errors says the compile was stopped; no listing.
    void EndStopped();
    QString MakeListing(const QByteArray& image, TCodeStyle style) const;
    // The code checks on s.o, with the compile's own assembler when they ask for one.
    TCodeCheckResult CheckObject(TCodeStyle style);

    TWindowState& m_window;
    std::shared_ptr<const TToolResources> m_resources;
    TToolPlacement m_placement = TToolPlacement::InMemory;
    std::unique_ptr<TInMemoryTool> m_assemblerImage;
    std::unique_ptr<TInMemoryTool> m_objcopyImage;
    // The tools of this compile, open for running by descriptor.
    TFileDescriptor m_assemblerFd;
    TFileDescriptor m_objcopyFd;
    std::unique_ptr<TInMemoryTool> m_linkerImage;
    TFileDescriptor m_linkerFd;
    TPlacementSettings m_placementOverrides;
    TPlacement m_codePlacement;              // of the compile running or last run
    std::optional<QString> m_placedListing;  // the last placed code's listing, in every style
    QStringList m_includeDirectories;
    qint64 m_imageSizeLimit = kDefaultImageSizeLimit;
    TToolLimits m_toolLimits;
    std::unique_ptr<TWorkDirectory> m_workDir;
    std::unique_ptr<TDosCommand> m_dosCommand;
    TSourceEncoding m_sourceEncoding = TSourceEncoding::Local8Bit;
    std::optional<QByteArray> m_lastImage;
    std::array<QStringList, 4> m_lastFindings;  // of m_lastImage, by style
    bool m_compiling = false;
    bool m_objcopyRunning = false;
    bool m_checksRunning = false;
    bool m_stopRequested = false;
    bool m_codeChecksEnabled = true;
    bool m_findingsForEveryStyle = false;
    qsizetype m_codeCheckFindings = 0;
    TCodeEntry m_lastEntry = ceArm;  // the state m_lastImage starts in
    // The first compile's work that none of its steps waits for
    // (StartWorkBeside); joined when this object goes.
    std::jthread m_workBeside;
};
