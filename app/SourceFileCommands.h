#pragma once

#include "app/SourceFile.h"

#include <QObject>
#include <QString>

#include <functional>

class QMimeData;
class QPlainTextEdit;
class TWindowState;

// Open, Save and Save As for Input, and files dropped onto it. Opening
// replaces the whole text as one step that Undo takes back. Save writes to
// the file last opened or saved, with that file's line ends. Failures go to
// the window's error box, naming the file and the reason; Input and the file
// on disk stay as they were.
class TSourceFileCommands : public QObject {
    Q_OBJECT

public:
    TSourceFileCommands(QPlainTextEdit& input, TWindowState& window);

    void Open();
    void Save();
    void SaveAs();

    // True when the file is now in Input.
    bool OpenFile(const QString& path);

    // The file last opened or saved; empty before the first.
    QString CurrentFile() const { return m_path; }

    // Open hands a chosen file to `opener` first; when it returns true (a
    // cheat file, dealt with) the file is not opened as source.
    void SetCheatFileOpener(std::function<bool(const QString&)> opener) { m_cheatFileOpener = std::move(opener); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SaveTo(const QString& path);
    QString AskFileName(bool forSaving) const;

    QPlainTextEdit& m_input;
    TWindowState& m_window;
    QString m_path;
    TLineEnds m_lineEnds = kNativeLineEnds;
    std::function<bool(const QString&)> m_cheatFileOpener;
};

// The one local .s, .asm or .txt file that a drag carries; empty for
// anything else.
QString DroppedSourceFile(const QMimeData* data);

// Whether a drag carries any file of this machine.
bool CarriesLocalFiles(const QMimeData* data);
