#pragma once

// Makes a tool image runnable: either as a sealed in-memory file that is run
// by its descriptor (nothing is written to any folder, so a temporary folder
// mounted noexec does not matter, and the image is made once and reused), or,
// where the system has no such files, written out as an executable file of
// the work directory. How either is made is the platform's (ToolFiles.h);
// here the image is found among the program's resources.

#include "platform/ToolFiles.h"

#include <QByteArray>
#include <QString>

class TToolResources;

// The image `resourceName`, or TStagingError ("Resource <name> not found")
// when there is none.
QByteArray FindToolImage(const TToolResources& resources, const QString& resourceName);

// Replaces `path` by a new file holding the image `resourceName` unchanged,
// readable, writable and executable by its owner only. A file cut short by a
// failed write stays behind; the next staging replaces it.
void StageTool(const TToolResources& resources, const QString& resourceName, const QString& path);

// The same inside the directory open as `directoryFd` (whose path, for
// messages, is `directoryPath`), never following a link at `fileName`.
void StageTool(const TToolResources& resources, const QString& resourceName, int directoryFd,
               const QString& directoryPath, const char* fileName);
