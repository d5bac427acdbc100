#pragma once

// The dialog behind "Add Code to Cheat File…": the file, the game (typed,
// picked from the file's games or read from a ROM), the name and the folder.
// The file's games are read on a thread of their own (TCheatFileReading), so
// that a 50 MB database does not hold up the window; meanwhile the game and
// folder boxes and OK are off and the dialog says that it is reading.
// Cancelled meanwhile, the read is dropped.

#include "app/CheatFileDialogs.h"
#include "app/CheatFileReading.h"
#include "cheatfiles/RomHeader.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TAddCodeDialog;
}

class TAddCodeDialog final : public QDialog {
    Q_OBJECT

public:
    explicit TAddCodeDialog(const TAddCodeRequest& request);
    ~TAddCodeDialog() override;

    TAddCodeChoice Choice() const;

private:
    QString GameId() const;
    void UpdateOk();
    void Browse();
    void ReadGames();
    void ShowGames(const TCheatFileRead& load);
    void ReadFolders();
    void ReadRom();
    const TCheatFile* File() const { return m_load && m_load->File ? &*m_load->File : nullptr; }

    std::unique_ptr<Ui::TAddCodeDialog> m_ui;
    QString m_directory;
    TCheatFileReading* m_reading;  // a child
    TCheatFileRead m_load;
    std::optional<TRomHeader> m_rom;
};
