#pragma once

#include "app/SourceFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMimeData;
class QPlainTextEdit;
class TWindowState;

// Open, Save and Save As for Input, and files dropped onto it. Opening
// replaces the whole text as one step that Undo takes back, and Undo and Redo
// of it take the file along: Save writes to the file the text in Input came
// from or was last saved to, with that file's line ends and encoding (none
// after undoing the first Open: Save asks for a name). Failures go to the
// window's error box, naming the file and the reason; Input and the file on
// disk stay as they were.
class TSourceFileCommands : public QObject {
    Q_OBJECT

public:
    TSourceFileCommands(QPlainTextEdit& input, TWindowState& window);

    void Open();
    void Save();
    void SaveAs();

    // True when the file is now in Input.
    bool OpenFile(const QString& path);

    // The file Save writes to; empty when there is none.
    QString CurrentFile() const { return m_file->path; }
    // How the text of Input becomes the file's bytes, and src.s's.
    TSourceEncoding Encoding() const { return m_file->encoding; }

    // Where the text in Input belongs on disk.
    struct TFileState {
        QString path;
        TLineEnds lineEnds = kNativeLineEnds;
        TSourceEncoding encoding = TSourceEncoding::Local8Bit;
    };

    // Open hands a chosen file to `opener` first; when it returns true (a
    // cheat file, dealt with) the file is not opened as source.
    void SetCheatFileOpener(std::function<bool(const QString&)> opener) { m_cheatFileOpener = std::move(opener); }

signals:
    void encodingChanged(TSourceEncoding encoding);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SaveTo(const QString& path);
    QString AskFileName(bool forSaving) const;
    // The text in Input now belongs to `file`. Shared with the undo history:
    // a Save As changes the file of the text for its Redo too.
    void SetFileState(std::shared_ptr<TFileState> file);

    QPlainTextEdit& m_input;
    TWindowState& m_window;
    std::function<bool(const QString&)> m_cheatFileOpener;
    std::shared_ptr<TFileState> m_file = std::make_shared<TFileState>();
};

// The one local .s, .asm or .txt file that a drag carries; empty for
// anything else.
QString DroppedSourceFile(const QMimeData* data);

// Whether a drag carries any file of this machine.
bool CarriesLocalFiles(const QMimeData* data);
