#pragma once

// Writes a tool image out as an executable file of the work directory.

#include <QString>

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

// Replaces `path` by a new file holding the image `resourceName` unchanged,
// readable, writable and executable by its owner only. A file cut short by a
// failed write stays behind; the next staging replaces it.
void StageTool(const TToolResources& resources, const QString& resourceName, const QString& path);
