#pragma once

// The window's cheat-file commands. "Add Code to Cheat File…", in Output's
// edit menu, puts the listing in Output into a cheat file chosen in a dialog;
// Input's Open takes a cheat file too, reads it on a thread of its own, and
// the code the user then picks goes through Paste Code as Assembly. Failures go to the window's error box,
// naming the file and the line or offset; the file stays as it was.

#include "app/CheatFileReading.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class QPlainTextEdit;
class TWindowState;

class TCheatFileMenu : public QObject {
    Q_OBJECT

public:
    // `pasteListing` puts a code listing into Input as assembly (it throws
    // std::runtime_error for text that is no listing), naming it `what`.
    using TPasteListing = std::function<void(const QString& listing, const QString& what)>;

    TCheatFileMenu(QPlainTextEdit& output, TWindowState& window, TPasteListing pasteListing);
    // Waits for a file still being written.
    ~TCheatFileMenu() override;

    // Enabled while Output holds a listing and no file is being written;
    // owned by Output.
    QAction* AddCodeAction() { return m_addCode; }

    // Asks, then reads, changes and writes the file on a thread of its own,
    // so that a 50 MB database does not hold up the window.
    void AddCodeToCheatFile();

    // True when `path` holds a cheat file: then it is being read, and once it
    // has been read the user picks a code (or the error is shown). Opening
    // another file meanwhile, or closing the window, drops the read.
    bool OpenCheatFile(const QString& path);

signals:
    // The file has been written, or `error` says why not.
    void CheatFileWritten(const QString& error);

private:
    void UpdateAction();
    void PickCode(const TCheatFileRead& load);

    QPlainTextEdit& m_output;
    TWindowState& m_window;
    TPasteListing m_pasteListing;
    QAction* m_addCode;
    std::unique_ptr<QThread> m_writer;  // while a file is being written
    TCheatFileReading m_opening;        // the file Open reads
};
