#include "GuiTestBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QWidget>

void TGuiTestBase::CaptureMessageBoxes()
{
    m_boxes.clear();
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) { m_boxes.push_back(request); });
}

void TGuiTestBase::ReleaseMessageBoxes()
{
    SetMessageBoxHandler({});
}

bool TGuiTestBase::ShowActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

void TGuiTestBase::FocusAndWait(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

bool TGuiTestBase::DispatchPostedEvents()
{
    // Posted after everything posted so far, so dispatched after it.
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; }, 10000);
}

bool TGuiTestBase::WaitUntilCompileEnabled(const QAbstractButton& convert, int timeoutMs)
{
    return QTest::qWaitFor([&convert] { return convert.isEnabled(); }, timeoutMs);
}

QStringList TGuiTestBase::ShownLines(const QPlainTextEdit& box)
{
    // The plain text turns line separators into line ends, as copying does.
    return box.document()->toPlainText().split(u'\n');
}

QTextCursor TGuiTestBase::ShownLineStart(const QPlainTextEdit& box, int line)
{
    int linesBefore = 0;
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        qsizetype start = 0;
        for (; linesBefore < line; ++linesBefore) {
            const qsizetype separator = text.indexOf(QChar::LineSeparator, start);
            if (separator < 0)
                break;
            start = separator + 1;
        }
        if (linesBefore == line) {
            QTextCursor cursor(box.document());
            cursor.setPosition(block.position() + int(start));
            return cursor;
        }
        ++linesBefore;  // the block's last line
    }
    return QTextCursor();
}
