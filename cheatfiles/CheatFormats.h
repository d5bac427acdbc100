#pragma once

// One reader and one writer per format, behind CheatFile.h.

#include "cheatfiles/CheatFile.h"

TCheatReadResult ReadMchFile(const QByteArray& bytes);
TCheatPutResult PutMchCode(const TCheatFile& file, const TCheatCodeRequest& request);

TCheatReadResult ReadCheatsXmlFile(const QByteArray& bytes);
TCheatPutResult PutCheatsXmlCode(const TCheatFile& file, const TCheatCodeRequest& request);
QByteArray NewCheatsXmlFile();
// Reads back the new text of a cheats.xml put: what is wrong, or nothing.
std::optional<QString> CheckCheatsXmlFragment(const QByteArray& fragment);

TCheatReadResult ReadUsrCheatFile(const QByteArray& bytes);
TCheatGame ReadUsrCheatGame(const TCheatFile& file, std::size_t game);
TCheatPutResult PutUsrCheatCode(const TCheatFile& file, const TCheatCodeRequest& request);
QByteArray NewUsrCheatFile();
// Reads back the changed record of a usrcheat.dat put: what is wrong, or nothing.
std::optional<QString> CheckUsrCheatRecord(const QByteArray& record);

TCheatReadResult ReadDctFile(const QByteArray& bytes);
TCheatPutResult PutDctCode(const TCheatFile& file, const TCheatCodeRequest& request);

// The code of that name in that folder, when the game holds one.
const TCheatCode* FindCode(const TCheatGame& game, const QString& folder, const QString& name);
const TCheatFolder* FindFolder(const TCheatGame& game, const QString& folder);

TCheatPutResult PutError(const QString& message);
TCheatReadResult ReadError(const QString& message);
