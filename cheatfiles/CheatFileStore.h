#pragma once

// Cheat files on disk: read in full before anything is written, and replaced
// atomically (QSaveFile), so that a reader never sees half a file and a file
// that could not be read is never touched.

#include "cheatfiles/CheatFile.h"

struct TCheatFileLoad {
    std::optional<TCheatFile> File;
    QString Error;      // names the file and the line or offset
    bool New = false;   // the file is missing: it is made on the first save
};

// A missing or empty file is a new, empty file of the format its name gives.
TCheatFileLoad LoadCheatFile(const QString& path);

// Writes `bytes` to `path` through a temporary file renamed over it. The error,
// or an empty string.
QString SaveCheatFile(const QString& path, const TCheatBytes& bytes);

struct TCheatFileUpdate {
    QString Error;
    bool Replaced = false;
    bool NewFile = false;
};

// Load, PutCheatCode, read the result back (a file Vendrel could not read
// again is never written), save.
TCheatFileUpdate PutCodeIntoCheatFile(const QString& path, const TCheatCodeRequest& request);
