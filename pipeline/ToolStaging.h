#pragma once

// Makes a tool image runnable: either as a sealed in-memory file that is run
// by its descriptor (nothing is written to any folder, so a temporary folder
// mounted noexec does not matter, and the image is made once and reused), or,
// where the system has no such files, written out as an executable file of
// the work directory.

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

class TToolResources;

// Why a tool could not be staged. The message is what the user is shown:
//   "Resource <name> not found"
//   "Cannot create file "<full path>". <the system's description of the cause>"
//   "Stream write error"   (not every byte could be written: disk full, size limit)
class TStagingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The image `resourceName`, or TStagingError when there is none.
QByteArray FindToolImage(const TToolResources& resources, const QString& resourceName);

// Replaces `path` by a new file holding the image `resourceName` unchanged,
// readable, writable and executable by its owner only. A file cut short by a
// failed write stays behind; the next staging replaces it.
void StageTool(const TToolResources& resources, const QString& resourceName, const QString& path);

// The same inside the directory open as `directoryFd` (whose path, for
// messages, is `directoryPath`), never following a link at `fileName`.
void StageTool(const TToolResources& resources, const QString& resourceName, int directoryFd,
               const QString& directoryPath, const char* fileName);

// A tool image in a sealed in-memory file: it can be neither changed nor
// grown, and it lives as long as this object.
class TInMemoryTool {
public:
    // Nothing where the system has no in-memory files. TStagingError
    // ("Stream write error") when the image cannot be written in whole.
    static std::unique_ptr<TInMemoryTool> Make(const QString& name, const QByteArray& image);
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
