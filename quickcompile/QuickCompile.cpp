#include "quickcompile/QuickCompile.h"

#include "checks/CodeChecks.h"
#include "checks/CodeEntry.h"
#include "checks/ObjectImageSize.h"
#include "listing/CodeListing.h"
#include "listing/InputLimits.h"
#include "listing/SourceFrame.h"
#include "placement/Placement.h"
#include "platform/FileDescriptor.h"
#include "platform/ToolFiles.h"
#include "platform/ToolLimits.h"
#include "platform/ToolRun.h"
#include "platform/WorkDirectory.h"
#include "toolimages/ToolImages.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The work files, by the names the full front end gives them.
constexpr const char* kAssemblerName = "arm_as.exe";
constexpr const char* kSourceName = "src.s";
constexpr const char* kObjectName = "s.o";
constexpr const char* kTemporaryRoot = "/tmp";
// The assembler says nothing on a clean compile; a few bytes tell that it did.
constexpr std::size_t kOutputKept = 64;

// The whole regular file `name`, or nothing (a device, a folder, an error, a
// file over the input limit).
std::optional<std::string> ReadWholeFile(const std::string& name)
{
    const TFileDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsValid())
        return std::nullopt;
    const std::optional<long long> size = RegularFileSize(fd.Get());
    if (!size || *size > kMaxInputSize)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(*size));
    char buffer[65536];
    for (;;) {
        const long long got = ReadSome(fd.Get(), buffer, sizeof buffer);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (static_cast<long long>(bytes.size()) > kMaxInputSize)
            return std::nullopt;
    }
}

// Each byte as the character it is in Latin-1, in UTF-8: the text the full
// front end reads the placement settings from.
std::string Latin1AsUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xc0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return text;
}

bool IsPlainAscii(const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f)
            return false;
    }
    return true;
}

// Whether `name` has a "." or ".." part, an empty part, or a trailing "/":
// a path the full front end would clean before naming its folder.
bool NeedsCleaning(const std::string& name)
{
    std::size_t start = name.starts_with('/') ? 1 : 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return true;
        if (slash == std::string::npos)
            return false;
        start = slash + 1;
    }
}

// The folders `.include` and `.incbin` look in after the work directory:
// the file's own, then the current one. Nothing when a path is not plain.
std::optional<std::vector<std::string>> IncludeFolders(const std::string& file)
{
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return std::nullopt;
    const std::string current = buffer;
    if (!IsPlainAscii(current) || !IsPlainAscii(file) || NeedsCleaning(file) || !current.starts_with('/'))
        return std::nullopt;
    const std::string whole = file.starts_with('/') ? file : (current == "/" ? "" : current) + "/" + file;
    const std::size_t slash = whole.rfind('/');
    return std::vector<std::string>{slash == 0 ? std::string("/") : whole.substr(0, slash), current};
}

// The text has placement settings, or a symbol set at its top: a placed code's
// compile, or one with --defsym, which is the full front end's.
bool HasPlacementSettings(const std::string& text)
{
    const TSourceSettings read = ReadPlacementSettings(Latin1AsUtf8(text));
    if (!read.Errors.empty())
        return true;
    std::string error;
    const TPlacement placement = ResolvePlacement(read.Settings, TPlacementSettings(), error);
    return !error.empty() || placement.Placed || !placement.Symbols.empty();
}

bool WriteSource(const TWorkDirectory& work, const std::string& text)
{
    std::string source = kSourceHead;
    source.reserve(source.size() + text.size() + text.size() / 16 + sizeof kSourceTail);
    for (const char c : text) {
        if (c == '\n')
            source += '\r';
        source += c;
    }
    source += kSourceTail;
    const TFileDescriptor fd(work.Open(kSourceName, O_WRONLY | O_CREAT | O_TRUNC));
    return fd.IsValid() && WriteWhole(fd.Get(), source.data(), source.size());
}

// What runs beside the main thread: the assembler's in-memory image first,
// then the checks' libraries and the sweep of what killed instances left,
// while the assembler runs.
class TWorkBeside {
public:
    explicit TWorkBeside(std::string workParent)
        : m_thread([this, parent = std::move(workParent)] {
            try {
                const std::optional<std::string_view> image = BuiltInToolImage("ARMas");
                m_assembler.set_value(image ? TInMemoryTool::Make(kAssemblerName, *image) : nullptr);
            } catch (...) {
                m_assembler.set_exception(std::current_exception());
            }
            PrepareCodeChecks();
            RemoveAbandonedWorkDirectories(parent);
        })
    {
    }

    // The assembler's image; nothing when none could be made.
    std::unique_ptr<TInMemoryTool> TakeAssembler()
    {
        try {
            return m_assemblerFuture.get();
        } catch (const std::exception&) {
            return nullptr;
        }
    }

private:
    std::promise<std::unique_ptr<TInMemoryTool>> m_assembler;
    std::future<std::unique_ptr<TInMemoryTool>> m_assemblerFuture = m_assembler.get_future();
    std::jthread m_thread;
};

// Writes all of `bytes`; on a failure after part of them, says why as the full
// front end does and gives its exit status. Nothing written: nothing, so that
// the full front end meets the failure itself.
std::optional<int> WriteListing(int outputFd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t now = ::write(outputFd, bytes.data() + written, bytes.size() - written);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0) {
            if (written == 0)
                return std::nullopt;
            const int error = now < 0 ? errno : 0;
            std::setlocale(LC_ALL, "");
            std::fprintf(stderr, "vendrel-cli: %s%s\n", error != 0 ? "write error: " : "write error",
                         error != 0 ? std::strerror(error) : "");
            return 2;
        }
        written += static_cast<std::size_t>(now);
    }
    return 0;
}

}  // namespace

std::optional<int> RunQuickCompile(const TQuickRequest& request, int outputFd)
{
    // The full front end's temporary folder follows TMPDIR; here it is always the system's.
    if (std::getenv("TMPDIR") != nullptr)
        return std::nullopt;
    char root[4096];
    if (::realpath(kTemporaryRoot, root) == nullptr)
        return std::nullopt;
    TWorkBeside beside{std::string(root)};

    const std::optional<std::string> bytes = ReadWholeFile(request.File);
    if (!bytes)
        return std::nullopt;
    const std::string text = NormaliseLineEnds(*bytes);
    if (HasPlacementSettings(text))
        return std::nullopt;
    const std::optional<std::vector<std::string>> folders = IncludeFolders(request.File);
    if (!folders)
        return std::nullopt;

    std::string error;
    const std::unique_ptr<TWorkDirectory> work = TWorkDirectory::Create(root, error);
    if (!work)
        return std::nullopt;
    const auto removeWorkFiles = [&work] {
        for (const char* name : {kSourceName, kObjectName, kCheckDependencyFile})
            work->Remove(name);
    };
    if (!WriteSource(*work, text)) {
        removeWorkFiles();
        return std::nullopt;
    }

    const std::unique_ptr<TInMemoryTool> assembler = beside.TakeAssembler();
    if (!assembler) {
        removeWorkFiles();
        return std::nullopt;
    }
    const TFileDescriptor assemblerFd(DuplicateDescriptor(assembler->Fd()));
    TChildSetup setup;
    setup.WorkingDirectoryFd = work->Fd();
    setup.ExecutableFd = assemblerFd.Get();
    setup.Limits = WithRoomForImage(TToolLimits(), request.MaxSize);
    setup.Argv.emplace_back(kAssemblerName);
    for (const char* option : kCheckAssemblerOptions)
        setup.Argv.emplace_back(option);
    for (const std::string& folder : *folders) {
        setup.Argv.emplace_back("-I");
        setup.Argv.push_back(folder);
    }
    for (const char* argument : {"-o", kObjectName, kSourceName})
        setup.Argv.emplace_back(argument);
    const TToolRun run = RunToolToEnd(setup, kOutputKept);
    if (!run.Started || !run.Exited || run.ExitCode != 0 || !run.Output.empty() || !work->IsRegularFile(kObjectName)) {
        removeWorkFiles();
        return std::nullopt;
    }

    // The image, when it is read here and within the limit; the state the
    // engine enters it in.
    std::optional<std::vector<std::uint8_t>> image;
    TCodeEntry entry = ceArm;
    {
        const TFileDescriptor object(work->Open(kObjectName, O_RDONLY));
        const std::optional<std::uint64_t> size = BinaryImageSize(object.Get());
        if (size && *size <= static_cast<std::uint64_t>(request.MaxSize))
            image = ReadBinaryImage(object.Get(), static_cast<std::uint64_t>(request.MaxSize));
        if (image)
            entry = ReadCodeEntry(object.Get(), request.MaxSize);
    }
    if (!image) {
        removeWorkFiles();
        return std::nullopt;
    }

    // Silent checks only: a finding, or a check that needs another assembly,
    // is the full front end's to tell.
    bool assemblyAsked = false;
    const TWorkFileOpener open = [&work](const std::string& name) { return work->Open(name.c_str(), O_RDONLY); };
    const TArm7Assembly arm7 = [&assemblyAsked](const std::string&) {
        assemblyAsked = true;
        return TArm7Messages();
    };
    const TLineInfoAssembly lineInfo = [&assemblyAsked](bool) -> std::optional<TLineInfoFiles> {
        assemblyAsked = true;
        return std::nullopt;
    };
    const TCodeCheckReport report = CheckCode(open, kObjectName, request.Style, kSourceName, arm7, lineInfo,
                                              static_cast<std::uint64_t>(request.MaxSize));
    removeWorkFiles();
    if (assemblyAsked || !report.Findings.empty())
        return std::nullopt;

    std::string listing = BuildCodeListing(std::span<const std::uint8_t>(*image), request.Style, entry);
    if (!request.Raw) {
        std::string lines;
        lines.reserve(listing.size() + 1);
        for (std::size_t i = 0; i < listing.size(); ++i) {
            if (listing[i] == '\r' && i + 1 < listing.size() && listing[i + 1] == '\n')
                continue;
            lines += listing[i];
        }
        lines += '\n';
        listing = std::move(lines);
    }
    return WriteListing(outputFd, listing);
}
