#pragma once

// The cheat-file dialogs of the window: "Add Code to Cheat File…" (the file,
// the game typed, picked from the file's games or read from a ROM, the name
// and the folder) and the choice of one code from an opened cheat file. Every
// one goes through here, so that tests can answer them instead of a user. The
// dialogs are made anew each time and remember nothing between runs.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

struct TAddCodeChoice {
    QString File;
    QString GameId;
    std::optional<std::uint32_t> Crc;  // known when the game came from the file or a ROM
    QString Title;
    QString Name;
    QString Folder;
};

struct TAddCodeRequest {
    QWidget* owner = nullptr;  // the dialog is modal to this window
    QString directory;         // where file choosers start
};

// A choice from a list: first the game, when the file holds several, then
// the code.
struct TPickCodeRequest {
    QWidget* owner = nullptr;
    QString file;
    QString label;      // "Game from FILE:", "Code from FILE:"
    QStringList codes;  // "ABCE Title", or "Folder / Name"
};

using TAddCodeDialogHandler = std::function<std::optional<TAddCodeChoice>(const TAddCodeRequest&)>;
using TPickCodeDialogHandler = std::function<std::optional<int>(const TPickCodeRequest&)>;

// Nothing when the user cancelled.
std::optional<TAddCodeChoice> AskAddCode(const TAddCodeRequest& request);
// The index of the chosen code in request.codes; nothing when cancelled.
std::optional<int> AskPickCode(const TPickCodeRequest& request);

// Replace how the dialogs are shown; an empty handler restores the real ones.
// Each returns the handler that was in place.
TAddCodeDialogHandler SetAddCodeDialogHandler(TAddCodeDialogHandler handler);
TPickCodeDialogHandler SetPickCodeDialogHandler(TPickCodeDialogHandler handler);
