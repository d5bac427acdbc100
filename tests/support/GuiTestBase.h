#pragma once

// What the window suites share: every message box answered in place of a user
// and kept for the test to read, windows shown and made active, the focus
// moved and waited for, a compile waited for, and one main().

#include "app/Application.h"
#include "app/MessageBox.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTextCursor>

#include <vector>

class QAbstractButton;
class QPlainTextEdit;
class QWidget;

class TGuiTestBase : public QObject {
    Q_OBJECT

protected:
    // From now on message boxes are not shown: each one is answered at once
    // and kept in m_boxes. Call it from init().
    void CaptureMessageBoxes();
    // The real boxes again. Call it from cleanup().
    void ReleaseMessageBoxes();

    // Shows `window`, makes it the active window and waits until it is.
    static bool ShowActive(QWidget& window);
    // Gives `widget` the keyboard focus and waits until it has it; the test
    // fails when it does not get it.
    static void FocusAndWait(QWidget* widget);
    // Waits until the Compile button is enabled again: the compile has ended.
    static bool WaitUntilCompileEnabled(const QAbstractButton& convert, int timeoutMs);
    // Returns once every event posted before the call has been dispatched:
    // what was queued by then has happened, so a check after it that nothing
    // happened needs no fixed wait.
    static bool DispatchPostedEvents();

    // The lines of `box` as the user sees and copies them: a line ends at the
    // end of a block or at a line separator within one.
    static QStringList ShownLines(const QPlainTextEdit& box);
    // A cursor at the start of the 0-based shown line `line` of `box`; a null
    // cursor when the box has no such line.
    static QTextCursor ShownLineStart(const QPlainTextEdit& box, int line);

    std::vector<TMessageBoxRequest> m_boxes;
};

// main() of a window suite: the program's own application object, then the tests.
#define VENDREL_GUI_TEST_MAIN(TestClass)              \
    int main(int argc, char** argv)                   \
    {                                                 \
        TApplication application(argc, argv);         \
        TestClass test;                               \
        return QTest::qExec(&test, argc, argv);       \
    }
