#include "app/SourceFileCommands.h"

#include "app/FileDialog.h"
#include "pipeline/WindowState.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <algorithm>

namespace {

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
    if (m_path.isEmpty())
        SaveAs();
    else
        SaveTo(m_path);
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
    // One edit block: a single Undo brings the earlier text back.
    QTextCursor cursor(m_input.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(source.text);
    cursor.endEditBlock();
    m_input.setTextCursor(QTextCursor(m_input.document()));
    m_path = path;
    m_lineEnds = source.lineEnds;
    return true;
}

bool TSourceFileCommands::SaveTo(const QString& path)
{
    try {
        WriteSourceFile(path, m_window.SourceText(), m_lineEnds);
    } catch (const TSourceFileError& error) {
        m_window.ShowErrorMessage(
            QStringLiteral("Cannot save \"%1\". %2").arg(QDir::toNativeSeparators(path), Sentence(error.Reason())));
        return false;
    }
    m_path = path;
    return true;
}

QString TSourceFileCommands::AskFileName(bool forSaving) const
{
    TFileDialogRequest request;
    request.owner = m_input.window();
    request.kind = forSaving ? fdSave : fdOpen;
    request.caption = forSaving ? QStringLiteral("Save As") : QStringLiteral("Open");
    request.directory = QDir::currentPath();
    request.nameFilters = {QStringLiteral("Assembly (*.s *.asm)"), QStringLiteral("All files (*)")};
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
