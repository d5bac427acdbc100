#pragma once

// The window's cheat-file commands. "Add Code to Cheat File…", in Output's
// edit menu, puts the listing in Output into a cheat file chosen in a dialog;
// Input's Open takes a cheat file too, and the code the user picks goes
// through Paste Code as Assembly. Failures go to the window's error box,
// naming the file and the line or offset; the file stays as it was.

#include <QAction>
#include <QObject>
#include <QString>

#include <functional>

class QPlainTextEdit;
class TWindowState;

class TCheatFileMenu : public QObject {
    Q_OBJECT

public:
    // `pasteListing` puts a code listing into Input as assembly (it throws
    // std::runtime_error for text that is no listing), naming it `what`.
    using TPasteListing = std::function<void(const QString& listing, const QString& what)>;

    TCheatFileMenu(QPlainTextEdit& output, TWindowState& window, TPasteListing pasteListing);

    // Enabled while Output holds a listing; owned by Output.
    QAction* AddCodeAction() { return m_addCode; }

    void AddCodeToCheatFile();

    // True when `path` holds a cheat file: then it has been dealt with (a code
    // pasted, the choice cancelled, or the error shown).
    bool OpenCheatFile(const QString& path);

private:
    QPlainTextEdit& m_output;
    TWindowState& m_window;
    TPasteListing m_pasteListing;
    QAction* m_addCode;
};
