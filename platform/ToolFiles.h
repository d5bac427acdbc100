#pragma once

// The two ways a tool image becomes a program that can be run: a sealed
// in-memory file run by its descriptor, or an executable file of the work
// directory. Where the system has no in-memory files, TInMemoryTool::Make
// gives nothing and the caller writes the file instead.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Why a tool could not be staged. The message is what the user is shown:
//   "Resource <name> not found"
//   "Cannot create file "<full path>". <the system's description of the cause>"
//   "Stream write error"   (not every byte could be written: disk full, size limit)
class TStagingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Paths are the system's bytes, and messages name them as given: a caller
// that shows a full path passes an absolute one.

// Replaces `path` by a new file holding `image` unchanged, readable, writable
// and executable by its owner only. TStagingError when it cannot be made or
// written in whole; a file cut short stays behind.
void WriteToolFile(std::string_view image, const std::string& path);

// The same inside the directory open as `directoryFd` (whose path, for
// messages, is `directoryPath`), never following a link at `fileName`.
void WriteToolFile(std::string_view image, int directoryFd, const std::string& directoryPath, const char* fileName);

// The path a child is given for the tool held open as `toolFd`, for when it
// cannot run the descriptor itself: the descriptor's own name where the
// system has one for every descriptor, else the file `name` staged in the
// work directory at `workPath`.
std::string ToolProgramPath(const std::string& workPath, int toolFd, const char* name);

// A tool image in a sealed in-memory file: it can be neither changed nor
// grown, and it lives as long as this object.
class TInMemoryTool {
public:
    // Nothing where the system has no in-memory files. TStagingError
    // ("Stream write error") when the image cannot be written in whole.
    static std::unique_ptr<TInMemoryTool> Make(const char* name, std::string_view image);
    ~TInMemoryTool();

    TInMemoryTool(const TInMemoryTool&) = delete;
    TInMemoryTool& operator=(const TInMemoryTool&) = delete;

    int Fd() const { return m_fd; }

private:
    explicit TInMemoryTool(int fd)
        : m_fd(fd)
    {
    }

    int m_fd = -1;
};
