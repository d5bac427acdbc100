#pragma once

#include "pipeline/LineSink.h"
#include "pipeline/WindowState.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TForm1;
}

class QAction;
class QPlainTextEdit;
class TCheatFileMenu;
class TCompilePipeline;
class TDosCommand;
class TErrorLineMessages;
class TMarkedLines;
class TSourceFileCommands;
class TSourceHighlighter;

// The main window: source on the left, listing on the right, the assembler's
// messages along the bottom. A compile works on it through TWindowState, and
// the captured assembler lines land in Errors through TLineSink.
//
// Names kept from the window's first form, which do not say what they are:
//   TForm1 / Form1   this main window (TForm2 is the About window)
//   ConvertClick     the Compile button's handler; Convert is that button
//   DosCommand1      the console capture that runs the assembler (TDosCommand)
//   Input, Output    the source box (left) and the listing box (right);
//                    Errors is the message box along the bottom
//   RadioButton1, mCode, ttCode, nCode
//                    the style buttons: ARDS Standard, Animal Crossing,
//                    Trainer Toolkit, Nitro Hax (nCode: the Nitro Hax code)
//   PopupMenu1       the edit menu of the boxes; its items run the Edit...1
//                    actions, and their names are off by one:
//   Copy1            the Cut item (EditCut1); Copy2 is the Copy item
//   w1               the Select All item (EditSelectAll1)
//   Undo1, Paste1, Delete1
//                    Undo, Paste and Delete; N1, N2 and N3 are separators
//   bClear, bCopy, bAbout
//                    the Clear, Copy and About buttons
class TForm1 : public QWidget, public TWindowState, public TLineSink {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Handlers; each ignores the control that raised the event.
    // The completion step, onterminatedDosCommand, is the pipeline's own: it
    // is the capture's end handler, and the window has nothing to add to it.
    void ConvertClick(QObject* Sender);
    void bClearClick(QObject* Sender);
    void bCopyClick(QObject* Sender);
    void bAboutClick(QObject* Sender);
    // Replaces Input's text with the assembly of the code listing on the
    // clipboard, as one undoable step, and selects the listing's style. Throws
    // std::runtime_error, Input unchanged, when the clipboard holds no listing.
    void PasteCodeAsAssembly();
    // The same for a listing from elsewhere, named `what` in the error.
    void PasteListingAsAssembly(const QString& listing, const QString& what);

    TDosCommand& DosCommand1();
    // The compile behind Compile, for what can be set about it (tests give it
    // other tool images).
    TCompilePipeline& Pipeline();

    // TWindowState
    QString SourceText() const override;
    TLineSink& ErrorLines() override;
    void SetOutputText(const QString& text) override;
    void SetCompileEnabled(bool enabled) override;
    TCodeStyle SelectedCodeStyle() const override;
    void ShowErrorMessage(const QString& text) override;

    // TLineSink, over Errors
    void ClearLines() override;
    void ApplyLines(const QStringList& lines, bool replacesLast) override;
    QString LinesText() const override;
    bool LinesContain(const QString& text) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window stops a compile at whatever stage it is, so that no
    // tool outlives it.
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpEditActions();
    QPlainTextEdit* FocusedBox() const;
    void UpdateEditActions();
    void ShowPopupMenu(QPlainTextEdit* box, const QPoint& position);
    bool IsEnabledEditShortcut(const QKeySequence& keys) const;
    bool JumpToAssemblerLine(const QString& assemblerLine);

    // Authoring aids: Compile from the keyboard, open and save, the marks of
    // the assembler's messages on Input's lines, and highlighting.
    void SetUpAuthoring();
    void UpdateErrorMarks(bool compileEnded);
    void ShowFirstErrorLines();
    // Puts `findings` in place of the code checks' lines at the end of Errors.
    void ReplaceFindings(const QStringList& findings);

    std::unique_ptr<Ui::TForm1> ui;
    // The messages of Errors' lines, read as the lines come; like Errors, it
    // outlives the pipeline that writes to it.
    std::unique_ptr<TErrorLineMessages> m_errorMessages;
    // A member rather than a QObject child, so that it is gone (and its
    // assembler with it) before the controls it writes to.
    std::unique_ptr<TCompilePipeline> m_pipeline;
    qsizetype m_errorLineCount = 0;  // an empty Errors holds one empty block but no line
    std::optional<bool> m_clipboardHasText; // asked once per clipboard change, not per keystroke
    bool m_compileHadFocus = false;  // Compile had the focus when the running compile began
    qsizetype m_findingLineCount = 0; // the code checks' lines at the end of Errors
    // Members, like the pipeline, so that they are gone before Input.
    std::unique_ptr<TSourceHighlighter> m_highlighter;
    std::unique_ptr<TMarkedLines> m_markedLines;
    std::unique_ptr<TSourceFileCommands> m_sourceFile;
    std::unique_ptr<TCheatFileMenu> m_cheatFiles;
};
