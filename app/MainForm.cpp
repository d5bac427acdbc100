#include "app/MainForm.h"

#include "app/About.h"
#include "app/Application.h"
#include "app/CheatFileMenu.h"
#include "app/ClassicRadioStyle.h"
#include "app/EditActions.h"
#include "app/ErrorMarks.h"
#include "app/MarkedLines.h"
#include "app/MessageBox.h"
#include "app/SourceFileCommands.h"
#include "app/SourceHighlighter.h"
#include "disasm/ListingDisassembler.h"
#include "pipeline/AssemblerLines.h"
#include "pipeline/CompilePipeline.h"
#include "pipeline/DosCommand.h"

#include "ui_main.h"
#include "vendrel_version.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStringEncoder>
#include <QTextBlock>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// The text of a box, lines separated by "\n", exactly as typed: the document's
// plain-text view would turn no-break spaces into blanks.
QString BoxText(const QPlainTextEdit& box)
{
    QString text = box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// Errors holds this many of its lines in one block of its document.
constexpr qsizetype kErrorLinesPerBlock = 16;

// `lines` as Errors shows them, one line each: a break within a line shows as
// the replacement character.
QStringList ShownErrorLines(const QStringList& lines)
{
    QStringList shown = lines;
    for (QString& line : shown) {
        if (std::none_of(line.cbegin(), line.cend(), BreaksTextLine))
            continue;
        for (QChar& c : line) {
            if (BreaksTextLine(c))
                c = QChar::ReplacementCharacter;
        }
    }
    return shown;
}

// The line of Errors around `position` of its block `block`: from the line
// separator before it (or the block's start) to the one after it (or the
// block's end), as positions in the document.
std::pair<int, int> ErrorLineAround(const QTextBlock& block, int position)
{
    const QString text = block.text();
    const int inBlock = position - block.position();
    const qsizetype start = inBlock > 0 ? text.lastIndexOf(QChar::LineSeparator, inBlock - 1) + 1 : 0;
    qsizetype end = text.indexOf(QChar::LineSeparator, inBlock);
    if (end < 0)
        end = text.size();
    return {block.position() + int(start), block.position() + int(end)};
}

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
    , m_errorMessages(std::make_unique<TErrorLineMessages>())
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Vendrel  v" VENDREL_DISPLAY_VERSION));
    // Fixed size; a title bar with minimize and close but no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Only the selected radio button is a tab stop. Qt moves the tab stop with
    // every later selection, but nCode is created after RadioButton1 was
    // checked and still carries a tab stop of its own.
    for (QRadioButton* radio : {ui->RadioButton1, ui->mCode, ui->ttCode, ui->nCode})
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);

    // The style captions must stay whole inside the window (ClassicRadioStyle.h).
    // A child of the window, so that it outlives the radio buttons.
    UseClassicRadioLook({ui->RadioButton1, ui->mCode, ui->ttCode, ui->nCode}, *new TClassicRadioStyle(this));

    m_pipeline = std::make_unique<TCompilePipeline>(*this);
    // Another style redoes the findings of the kept compile.
    m_pipeline->SetFindingsForEveryStyle(true);

    // Esc stops a running compile (an `.include` that never ends, a code far
    // too large); with no compile running it does nothing.
    auto* stopCompile = new QAction(this);
    stopCompile->setShortcut(QKeySequence(Qt::Key_Escape));
    stopCompile->setShortcutContext(Qt::WindowShortcut);
    addAction(stopCompile);
    connect(stopCompile, &QAction::triggered, this, [this] { m_pipeline->StopCompile(); });

    // Another style lists the code of the last listing again at once. The
    // tab stop goes with the selection, whatever selected it.
    for (QRadioButton* radio : {ui->RadioButton1, ui->mCode, ui->ttCode, ui->nCode})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            if (!checked)
                return;
            if (const std::optional<QString> listing = m_pipeline->ListingInStyle(SelectedCodeStyle()))
                SetOutputText(*listing);
            if (const std::optional<QStringList> findings = m_pipeline->FindingsInStyle(SelectedCodeStyle()))
                ReplaceFindings(*findings);
        });

    connect(ui->Convert, &QPushButton::clicked, this, Guarded([this] { ConvertClick(ui->Convert); }));
    connect(ui->bClear, &QPushButton::clicked, this, Guarded([this] { bClearClick(ui->bClear); }));
    connect(ui->bCopy, &QPushButton::clicked, this, Guarded([this] { bCopyClick(ui->bCopy); }));
    connect(ui->bAbout, &QPushButton::clicked, this, Guarded([this] { bAboutClick(ui->bAbout); }));

    SetUpEditActions();
    // A popup is a window of its own, and takes no font from this one.
    ui->PopupMenu1->setFont(font());

    ui->Errors->viewport()->installEventFilter(this);

    SetUpAuthoring();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    m_pipeline->StopCompile();
    QWidget::closeEvent(event);
}

TForm1::~TForm1()
{
    // Closing the window and deleting its controls still raise focus and text
    // signals; they must not reach a window that is half gone.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    for (QPlainTextEdit* box : {ui->Input, ui->Output, ui->Errors})
        disconnect(box, nullptr, this, nullptr);
}

void TForm1::ConvertClick(QObject* /*Sender*/)
{
    // Text read from a file as 8-bit text reaches src.s byte for byte; a
    // character typed since that no byte stands for would reach it changed.
    if (m_sourceFile->Encoding() == TSourceEncoding::Latin1) {
        QStringEncoder encoder(QStringConverter::Latin1);
        [[maybe_unused]] const QByteArray bytes = encoder.encode(SourceText());
        if (encoder.hasError())
            throw std::runtime_error("The text holds characters that its file's 8-bit encoding cannot hold; "
                                     "remove them to compile");
    }
    m_pipeline->ConvertClick();
}

void TForm1::bClearClick(QObject* /*Sender*/)
{
    // One edit of the text, which Undo takes back whole; an empty Input gets
    // no step.
    QTextDocument* document = ui->Input->document();
    if (document->isEmpty())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

void TForm1::bCopyClick(QObject* /*Sender*/)
{
    QString text = BoxText(*ui->Output);
    text.replace(u'\n', QStringLiteral("\r\n"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // Setting the clipboard reports nothing; another program may hold it.
    // Platforms may convert line ends on the way, so those do not count.
    const QMimeData* held = clipboard->mimeData();
    if (held == nullptr || !held->hasText() || QString(held->text()).remove(u'\r') != QString(text).remove(u'\r'))
        throw std::runtime_error("Cannot open clipboard");
}

void TForm1::bAboutClick(QObject* /*Sender*/)
{
    // Made for one showing. exec() returns once its fade out has ended, and
    // the window goes with this scope.
    TForm2 Form2(this);
    Form2.exec();
}

TDosCommand& TForm1::DosCommand1()
{
    return m_pipeline->DosCommand1();
}

TCompilePipeline& TForm1::Pipeline()
{
    return *m_pipeline;
}

QString TForm1::SourceText() const
{
    return BoxText(*ui->Input);
}

TLineSink& TForm1::ErrorLines()
{
    return *this;
}

void TForm1::SetOutputText(const QString& text)
{
    ui->Output->setPlainText(text);
}

void TForm1::SetCompileEnabled(bool enabled)
{
    if (!enabled && focusWidget() == ui->Convert) {
        // A disabled button hands its focus on to the next one, Clear, where
        // the next Return or Space would empty Input. The focus is taken from
        // Compile instead, and given back when the compile ends unless the
        // user has put it somewhere meanwhile.
        m_compileHadFocus = true;
        ui->Convert->clearFocus();
    }
    ui->Convert->setEnabled(enabled);
    if (enabled) {
        if (m_markedLines)  // else the window, the pipeline among it, is on its way out
            m_findingLineCount = m_pipeline->CodeCheckFindings();
        if (std::exchange(m_compileHadFocus, false) && focusWidget() == nullptr)
            ui->Convert->setFocus(Qt::OtherFocusReason);
        ShowFirstErrorLines();
    }
    UpdateErrorMarks(enabled);
}

void TForm1::ReplaceFindings(const QStringList& findings)
{
    // The findings are the last lines of Errors; the assembler's lines above
    // them stay.
    QStringList lines = LinesText().split(u'\n');
    if (m_errorLineCount == 0)
        lines.clear();
    const qsizetype kept = std::max<qsizetype>(0, lines.size() - m_findingLineCount);
    // The same findings (another of the styles that share them): Errors and
    // the marks stay as they are, edits since the compile included.
    if (lines.mid(kept) == findings)
        return;
    lines.resize(kept);
    lines += findings;
    ClearLines();
    ApplyLines(lines, false);
    m_findingLineCount = findings.size();
    ShowFirstErrorLines();
    UpdateErrorMarks(true);
}

void TForm1::ShowFirstErrorLines()
{
    // The lines were followed to the end while they came; what counts is the
    // first error or finding, not the tail of a long message.
    ui->Errors->verticalScrollBar()->setValue(0);
}

TCodeStyle TForm1::SelectedCodeStyle() const
{
    if (ui->nCode->isChecked())
        return csNitroHax;
    if (ui->mCode->isChecked())
        return csAnimalCrossing;
    if (ui->ttCode->isChecked())
        return csTrainerToolkit;
    return csArdsStandard;
}

void TForm1::ShowErrorMessage(const QString& text)
{
    // A box during a compile ("An error has occured") comes before Compile is
    // enabled again; the marks show the lines behind it already.
    if (!ui->Convert->isEnabled()) {
        UpdateErrorMarks(true);
        ShowFirstErrorLines();
    }
    ShowErrorBox(this, QStringLiteral("Error"), text);
}

void TForm1::ClearLines()
{
    ui->Errors->clear();
    m_errorLineCount = 0;
    m_errorMessages->Clear();
}

void TForm1::ApplyLines(const QStringList& lines, bool replacesLast)
{
    if (lines.isEmpty())
        return;
    // Each line of Errors is one message: a break of the line's own would show
    // (and be read, and be replaced) as lines of their own.
    const QStringList shown = ShownErrorLines(lines);
    // One insertion per batch keeps a flood of assembler lines cheap: the
    // document is touched, laid out and repainted once, not once per line.
    // A block costs the document far more than its text, so its lines go
    // kErrorLinesPerBlock to a block, separated by line separators.
    QTextDocument* document = ui->Errors->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    const bool replacing = replacesLast && m_errorLineCount > 0;
    qsizetype line = m_errorLineCount;
    if (replacing) {
        --line;
        const QTextBlock last = document->lastBlock();
        const qsizetype lineStart = last.text().lastIndexOf(QChar::LineSeparator) + 1;
        cursor.setPosition(last.position() + int(lineStart), QTextCursor::KeepAnchor);
    }
    m_errorLineCount = line + shown.size();

    QString text;
    qsizetype length = shown.size();
    for (const QString& each : shown)
        length += each.size();
    text.reserve(length);
    for (qsizetype i = 0; i < shown.size(); ++i, ++line) {
        if (line > 0 && !(replacing && i == 0))
            text += line % kErrorLinesPerBlock == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
        text += shown.at(i);
    }
    cursor.insertText(text);
    // The box counts a block it has not laid out yet as one line, which would
    // make its scroll range a sixteenth of a flood's lines; such a block
    // counts as the lines it holds instead, as when each line was a block.
    const qsizetype firstChanged = m_errorLineCount - shown.size();
    for (QTextBlock block = document->findBlockByNumber(int(firstChanged / kErrorLinesPerBlock)); block.isValid();
         block = block.next()) {
        if (block.layout()->lineCount() == 0) {
            const qsizetype linesBefore = qsizetype(block.blockNumber()) * kErrorLinesPerBlock;
            block.setLineCount(int(std::min(kErrorLinesPerBlock, m_errorLineCount - linesBefore)));
        }
    }
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    m_errorMessages->ApplyLines(shown, replacing);

    QScrollBar* bar = ui->Errors->verticalScrollBar();
    bar->setValue(bar->maximum());
}

QString TForm1::LinesText() const
{
    return m_errorLineCount > 0 ? BoxText(*ui->Errors) : QString();
}

bool TForm1::LinesContain(const QString& text) const
{
    // Block by block: no line holds a line break, so a match never spans two.
    return m_errorLineCount > 0
           && !ui->Errors->document()->find(text, 0, QTextDocument::FindCaseSensitively).isNull();
}

void TForm1::SetUpEditActions()
{
    // The menu shows each action's key after a tab rather than owning the key:
    // two actions on one key make the shortcut ambiguous, and then neither fires.
    const std::pair<QAction*, QAction*> items[] = {
        {ui->Undo1, ui->EditUndo1},   {ui->Copy1, ui->EditCut1},     {ui->Copy2, ui->EditCopy1},
        {ui->Paste1, ui->EditPaste1}, {ui->Delete1, ui->EditDelete1}, {ui->w1, ui->EditSelectAll1},
        {ui->PasteCodeasAssembly1, ui->EditPasteCodeAsAssembly1},
    };
    for (const auto& [item, action] : items) {
        auto mirror = [item = item, action = action] {
            item->setText(action->text() + u'\t' + action->shortcut().toString(QKeySequence::NativeText));
            item->setToolTip(action->toolTip());
            item->setStatusTip(action->statusTip());
            item->setEnabled(action->isEnabled());
        };
        mirror();
        connect(action, &QAction::changed, item, mirror);
        connect(item, &QAction::triggered, action, &QAction::trigger);
    }

    auto onFocusedBox = [this](auto command) {
        return [this, command] {
            if (QPlainTextEdit* box = FocusedBox())
                command(*box);
        };
    };
    connect(ui->EditCut1, &QAction::triggered, this, onFocusedBox([](QPlainTextEdit& box) { box.cut(); }));
    connect(ui->EditCopy1, &QAction::triggered, this, onFocusedBox([](QPlainTextEdit& box) { box.copy(); }));
    connect(ui->EditPaste1, &QAction::triggered, this, onFocusedBox([](QPlainTextEdit& box) { box.paste(); }));
    connect(ui->EditSelectAll1, &QAction::triggered, this,
            onFocusedBox([](QPlainTextEdit& box) { box.selectAll(); }));
    connect(ui->EditUndo1, &QAction::triggered, this, onFocusedBox([](QPlainTextEdit& box) { box.undo(); }));
    connect(ui->EditPasteCodeAsAssembly1, &QAction::triggered, this, Guarded([this] { PasteCodeAsAssembly(); }));
    connect(ui->EditDelete1, &QAction::triggered, this, onFocusedBox([](QPlainTextEdit& box) {
                QTextCursor cursor = box.textCursor();
                cursor.removeSelectedText();
                box.setTextCursor(cursor);
            }));

    for (QPlainTextEdit* box : {ui->Input, ui->Output, ui->Errors}) {
        auto updateIfFocused = [this, box] {
            if (box == FocusedBox())
                UpdateEditActions();
        };
        connect(box, &QPlainTextEdit::selectionChanged, this, updateIfFocused);
        connect(box, &QPlainTextEdit::textChanged, this, updateIfFocused);
        connect(box, &QPlainTextEdit::undoAvailable, this, updateIfFocused);
        connect(box, &QWidget::customContextMenuRequested, this,
                [this, box](const QPoint& position) { ShowPopupMenu(box, position); });
        box->installEventFilter(this);
    }
    connect(qApp, &QApplication::focusChanged, this, &TForm1::UpdateEditActions);

    // The clipboard is asked when a box first needs the answer, not while the
    // window starts: asking loads every image format plugin (for the image
    // formats the clipboard might offer).
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        m_clipboardHasText.reset();
        UpdateEditActions();
    });
    UpdateEditActions();
}

QPlainTextEdit* TForm1::FocusedBox() const
{
    // While the menu is open the application's focus is on the menu; the box
    // it acts on is still the window's own focus widget.
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || focused->window() != this)
        focused = focusWidget();
    for (QPlainTextEdit* box : {ui->Input, ui->Output, ui->Errors}) {
        if (focused == box)
            return box;
    }
    return nullptr;
}

void TForm1::UpdateEditActions()
{
    TEditBoxState state;
    if (const QPlainTextEdit* box = FocusedBox()) {
        state.isEditBox = true;
        state.readOnly = box->isReadOnly();
        state.hasSelection = box->textCursor().hasSelection();
        state.empty = box->document()->isEmpty();
        state.canUndo = box->document()->isUndoAvailable();
        if (!m_clipboardHasText)
            m_clipboardHasText = ClipboardHasText();
        state.clipboardHasText = *m_clipboardHasText;
    }
    const TEditAvailability available = EditAvailability(state);
    ui->EditCut1->setEnabled(available.cut);
    ui->EditCopy1->setEnabled(available.copy);
    ui->EditPaste1->setEnabled(available.paste);
    ui->EditSelectAll1->setEnabled(available.selectAll);
    ui->EditUndo1->setEnabled(available.undo);
    ui->EditDelete1->setEnabled(available.del);
    ui->EditPasteCodeAsAssembly1->setEnabled(FocusedBox() == ui->Input && state.clipboardHasText);
}

void TForm1::ShowPopupMenu(QPlainTextEdit* box, const QPoint& position)
{
    box->setFocus(Qt::PopupFocusReason);
    UpdateEditActions();
    ui->PopupMenu1->popup(box->viewport()->mapToGlobal(position));
}

bool TForm1::IsEnabledEditShortcut(const QKeySequence& keys) const
{
    for (const QAction* action : {ui->EditCut1, ui->EditCopy1, ui->EditPaste1, ui->EditSelectAll1, ui->EditUndo1,
                                  ui->EditDelete1, ui->EditPasteCodeAsAssembly1}) {
        if (action->isEnabled() && action->shortcut() == keys)
            return true;
    }
    return false;
}

void TForm1::PasteCodeAsAssembly()
{
    PasteListingAsAssembly(QGuiApplication::clipboard()->text(), QStringLiteral("The clipboard"));
}

void TForm1::PasteListingAsAssembly(const QString& text, const QString& what)
{
    if (std::size_t(text.size()) > kListingTextLimit)
        throw std::runtime_error(QStringLiteral("%1 holds %2 characters, more than the %3 a code listing is read from")
                                     .arg(what)
                                     .arg(text.size())
                                     .arg(kListingTextLimit)
                                     .toStdString());
    const QByteArray listing = text.toUtf8();
    const TDisassembly disassembly =
        DisassembleListing(std::string_view(listing.constData(), std::size_t(listing.size())));
    if (!disassembly.Ok) {
        throw std::runtime_error(QStringLiteral("%1 holds no code listing: line %2: %3")
                                     .arg(what)
                                     .arg(disassembly.Error.Line)
                                     .arg(QString::fromStdString(disassembly.Error.Message))
                                     .toStdString());
    }

    QTextCursor cursor(ui->Input->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString::fromStdString(disassembly.Assembly));
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    ui->Input->setTextCursor(cursor);

    // The listing on show and the image behind it are of other code now:
    // a style picked below must not list them again.
    m_pipeline->ForgetListing();
    SetOutputText(QString());

    if (disassembly.Kind != TListingKind::Bare) {
        QRadioButton* const buttons[] = {ui->RadioButton1, ui->mCode, ui->ttCode, ui->nCode};
        buttons[disassembly.Style]->setChecked(true);
    }
}

bool TForm1::JumpToAssemblerLine(const QString& assemblerLine)
{
    QTextDocument* source = ui->Input->document();
    const std::optional<int> line = UserLineOfAssemblerLine(assemblerLine, source->blockCount());
    if (!line)
        return false;
    QTextCursor cursor(source->findBlockByNumber(*line - 1));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    ui->Input->setTextCursor(cursor);
    ui->Input->ensureCursorVisible();
    ui->Input->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const bool isBox = watched == ui->Input || watched == ui->Output || watched == ui->Errors;
    if (isBox && event->type() == QEvent::ShortcutOverride) {
        // The boxes claim the standard editing keys for themselves; an
        // available edit action gets them instead, so that it alone decides.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence keys(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (IsEnabledEditShortcut(keys)) {
            event->ignore();
            return true;
        }
    }
    if (watched == ui->Input && event->type() == QEvent::KeyPress) {
        // Shift+Return starts a new line too, not a soft break inside the
        // line, which would put Input's lines out of step with those of src.s.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers().testFlag(Qt::ShiftModifier)) {
            QTextCursor cursor = ui->Input->textCursor();
            cursor.insertBlock();
            ui->Input->setTextCursor(cursor);
            ui->Input->ensureCursorVisible();
            return true;
        }
    }
    if (watched == ui->Errors->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QTextCursor under = ui->Errors->cursorForPosition(at);
        // A block holds several lines of Errors, each ended by a line separator.
        const auto [start, end] = ErrorLineAround(under.block(), under.position());
        QTextCursor startCursor(ui->Errors->document());
        startCursor.setPosition(start);
        QTextCursor endCursor(ui->Errors->document());
        endCursor.setPosition(end);
        // cursorForPosition() also answers for the blank below the last line.
        const bool onLine = at.y() >= ui->Errors->cursorRect(startCursor).top()
                            && at.y() <= ui->Errors->cursorRect(endCursor).bottom();
        if (mouse->button() == Qt::LeftButton && onLine) {
            startCursor.setPosition(end, QTextCursor::KeepAnchor);
            if (JumpToAssemblerLine(startCursor.selectedText()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::SetUpAuthoring()
{
    // Ctrl+Return (either Return key) and F5 press Compile from anywhere in the
    // window; while Compile is disabled they do nothing. Always taken by the
    // window, so that no control reads them as keys of its own meanwhile.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                     QKeySequence(Qt::Key_F5)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (ui->Convert->isEnabled())
                ui->Convert->click();
        });
    }

    m_sourceFile = std::make_unique<TSourceFileCommands>(*ui->Input, *this);
    // The text of a file read as 8-bit text reaches src.s as the file's bytes.
    connect(m_sourceFile.get(), &TSourceFileCommands::encodingChanged, this,
            [this](TSourceEncoding encoding) { m_pipeline->SetSourceEncoding(encoding); });
    connect(ui->FileOpen1, &QAction::triggered, this, Guarded([this] { m_sourceFile->Open(); }));
    connect(ui->FileSave1, &QAction::triggered, this, Guarded([this] { m_sourceFile->Save(); }));
    connect(ui->FileSaveAs1, &QAction::triggered, this, Guarded([this] { m_sourceFile->SaveAs(); }));

    // In the edit menu under a separator, shown over Input only: over the
    // listing or the messages, "Save" would seem to save those. Like the edit
    // items, each item shows its action's key rather than owning it.
    const std::pair<QAction*, QAction*> items[] = {
        {ui->Open1, ui->FileOpen1}, {ui->Save1, ui->FileSave1}, {ui->SaveAs1, ui->FileSaveAs1}};
    for (const auto& [item, action] : items) {
        item->setText(action->text() + u'\t' + action->shortcut().toString(QKeySequence::NativeText));
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        connect(item, &QAction::triggered, action, &QAction::trigger);
    }
    connect(ui->PopupMenu1, &QMenu::aboutToShow, this, [this] {
        const bool overInput = FocusedBox() == ui->Input;
        for (QAction* item : {ui->N3, ui->Open1, ui->Save1, ui->SaveAs1})
            item->setVisible(overInput);
    });

    // Output's edit menu: its listing into a cheat file. Input's Open takes
    // cheat files as well.
    m_cheatFiles = std::make_unique<TCheatFileMenu>(
        *ui->Output, *this, [this](const QString& listing, const QString& what) { PasteListingAsAssembly(listing, what); });
    m_sourceFile->SetCheatFileOpener([this](const QString& path) { return m_cheatFiles->OpenCheatFile(path); });
    QAction* cheatSeparator = ui->PopupMenu1->addSeparator();
    cheatSeparator->setObjectName(QStringLiteral("N4"));
    QAction* addCode = m_cheatFiles->AddCodeAction();
    ui->PopupMenu1->addAction(addCode);
    connect(addCode, &QAction::triggered, this, Guarded([this] { m_cheatFiles->AddCodeToCheatFile(); }));
    connect(ui->PopupMenu1, &QMenu::aboutToShow, this, [this, cheatSeparator, addCode] {
        const bool overOutput = FocusedBox() == ui->Output;
        cheatSeparator->setVisible(overOutput);
        addCode->setVisible(overOutput);
    });

    m_markedLines = std::make_unique<TMarkedLines>(*ui->Input);
    m_highlighter = std::make_unique<TSourceHighlighter>(*ui->Input);
}

void TForm1::UpdateErrorMarks(bool compileEnded)
{
    // A compile starts by disabling Compile and ends by enabling it again.
    if (!m_markedLines)
        return;  // the window is on its way out
    if (compileEnded)
        m_markedLines->SetMarks(m_errorMessages->MessagesByLine(ui->Input->blockCount()));
    else
        m_markedLines->Clear();
}
