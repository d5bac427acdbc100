#include "app/SourceFileCommands.h"

#include "app/FileDialog.h"
#include "pipeline/WindowState.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QAbstractUndoItem>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Part of an Open's edit: Undo and Redo of it move the file along with the
// text. Owned by Input's document, which may outlive the commands.
class TFileUndo : public QAbstractUndoItem {
public:
    using TState = std::shared_ptr<TSourceFileCommands::TFileState>;
    using TApply = std::function<void(const TState&)>;
    TFileUndo(TApply apply, TState before, TState after)
        : m_apply(std::move(apply))
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }
    void undo() override { m_apply(m_before); }
    void redo() override { m_apply(m_after); }

private:
    TApply m_apply;
    TState m_before;
    TState m_after;
};

QString Sentence(QString text)
{
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text;
}

}  // namespace

TSourceFileCommands::TSourceFileCommands(QPlainTextEdit& input, TWindowState& window)
    : m_input(input)
    , m_window(window)
{
    // Drops land on the viewport, where the box would otherwise insert the
    // file's name as text.
    m_input.viewport()->installEventFilter(this);
}

void TSourceFileCommands::Open()
{
    const QString path = AskFileName(false);
    if (path.isEmpty() || (m_cheatFileOpener && m_cheatFileOpener(path)))
        return;
    OpenFile(path);
}

void TSourceFileCommands::Save()
{
    if (m_file->path.isEmpty())
        SaveAs();
    else
        SaveTo(m_file->path);
}

void TSourceFileCommands::SaveAs()
{
    const QString path = AskFileName(true);
    if (!path.isEmpty())
        SaveTo(path);
}

bool TSourceFileCommands::OpenFile(const QString& path)
{
    TSourceText source;
    try {
        source = ReadSourceFile(path);
    } catch (const TSourceFileError& error) {
        m_window.ShowErrorMessage(
            QStringLiteral("Cannot open \"%1\". %2").arg(QDir::toNativeSeparators(path), Sentence(error.Reason())));
        return false;
    }
    // One edit block: a single Undo brings the earlier text back, and the
    // file it belonged to.
    const auto opened = std::make_shared<TFileState>(TFileState{path, source.lineEnds, source.encoding});
    QTextDocument* document = m_input.document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(source.text);
    const QPointer<TSourceFileCommands> self(this);
    document->appendUndoItem(new TFileUndo(
        [self](const std::shared_ptr<TFileState>& file) {
            if (self)
                self->SetFileState(file);
        },
        m_file, opened));
    cursor.endEditBlock();
    m_input.setTextCursor(QTextCursor(document));
    SetFileState(opened);
    return true;
}

bool TSourceFileCommands::SaveTo(const QString& path)
{
    try {
        WriteSourceFile(path, m_window.SourceText(), m_file->lineEnds, m_file->encoding);
    } catch (const TSourceFileError& error) {
        m_window.ShowErrorMessage(
            QStringLiteral("Cannot save \"%1\". %2").arg(QDir::toNativeSeparators(path), Sentence(error.Reason())));
        return false;
    }
    m_file->path = path;
    return true;
}

void TSourceFileCommands::SetFileState(std::shared_ptr<TFileState> file)
{
    const bool encodingChanges = file->encoding != m_file->encoding;
    m_file = std::move(file);
    if (encodingChanges)
        emit encodingChanged(m_file->encoding);
}

QString TSourceFileCommands::AskFileName(bool forSaving) const
{
    TFileDialogRequest request;
    request.owner = m_input.window();
    request.kind = forSaving ? fdSave : fdOpen;
    request.caption = forSaving ? QStringLiteral("Save As") : QStringLiteral("Open");
    request.directory = QDir::currentPath();
    request.nameFilters = {QStringLiteral("Assembly (*.s *.asm *.txt)"), QStringLiteral("All files (*)")};
    if (!forSaving && m_cheatFileOpener)
        request.nameFilters.insert(1, QStringLiteral("Cheat files (*.mch *.xml *.dat *.dct)"));
    return ::AskFileName(request);
}

bool TSourceFileCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_input.viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (DroppedSourceFile(drag->mimeData()).isEmpty()) {
            if (!CarriesLocalFiles(drag->mimeData()))
                return false;  // text: the box inserts it
            // Other files are refused, rather than having their names typed.
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DroppedSourceFile(drop->mimeData());
        if (path.isEmpty()) {
            if (!CarriesLocalFiles(drop->mimeData()))
                return false;
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop has ended: an error box must not hold up the
        // program that the file was dragged from.
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                if (OpenFile(path))
                    m_input.setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool CarriesLocalFiles(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QString DroppedSourceFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    return IsSourceFileName(path) ? path : QString();
}
