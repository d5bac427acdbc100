// Input's text is never lost: every way of replacing it whole (Clear, Open, a
// drop, Paste Code as Assembly) works on a box whose lines carry marks, and
// Undo and Redo of each bring back the text, and the file it belongs to.
// Real compiles mark the lines; real files are opened and saved.
#include "GuiTestBase.h"
#include "TestFiles.h"
#include "app/FileDialog.h"
#include "app/MainForm.h"
#include "app/MarkedLines.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kCompileTimeoutMs = 120000;

// How the whole text of Input is replaced.
enum TReplacement { rpClear, rpOpen, rpDrop, rpPasteCode };

}  // namespace

class TestSourceKeeping : public TGuiTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replacingMarkedTextThenTyping_data();
    void replacingMarkedTextThenTyping();
    void clearIsOneUndoStep();
    void clearOfEmptyInputChangesNothing();
    void undoOfOpenMovesTheSaveTarget_data();
    void undoOfOpenMovesTheSaveTarget();
    void undoOfFirstOpenAsksForAName();
    void saveAsGoesWithTheTextThroughUndo();
    void compileLeavesNoFocusOnClear_data();
    void compileLeavesNoFocusOnClear();

private:
    template <typename T>
    T* Child(const char* name) const
    {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* Input() const { return Child<QPlainTextEdit>("Input"); }
    QString Path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    bool CompileAndWait();
    void Press(QWidget* focus, QKeyCombination keys);
    void Replace(TReplacement how, const QString& fileName);
    void DropFile(const QString& path);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    std::unique_ptr<TForm1> m_form;
    std::vector<TFileDialogRequest> m_dialogs;
    QString m_dialogAnswer;
};

void TestSourceKeeping::init()
{
    CaptureMessageBoxes();
    m_dialogs.clear();
    SetFileDialogHandler([this](const TFileDialogRequest& request) {
        m_dialogs.push_back(request);
        return std::exchange(m_dialogAnswer, QString());
    });
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_form = std::make_unique<TForm1>();
    QVERIFY(ShowActive(*m_form));
}

void TestSourceKeeping::cleanup()
{
    m_form.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
    ReleaseMessageBoxes();
    SetFileDialogHandler({});
}

bool TestSourceKeeping::CompileAndWait()
{
    QTest::mouseClick(Child<QPushButton>("Convert"), Qt::LeftButton);
    return WaitUntilCompileEnabled(*Child<QPushButton>("Convert"), kCompileTimeoutMs);
}

void TestSourceKeeping::Press(QWidget* focus, QKeyCombination keys)
{
    FocusAndWait(focus);
    QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
}

void TestSourceKeeping::DropFile(const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(Input()->viewport(), &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.setAccepted(false);
    QApplication::sendEvent(Input()->viewport(), &dropped);
}

void TestSourceKeeping::Replace(TReplacement how, const QString& fileName)
{
    switch (how) {
    case rpClear:
        QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);
        break;
    case rpOpen:
        QVERIFY(WriteFile(Path(fileName), "mov r1, #2\nbx lr\n"));
        m_dialogAnswer = Path(fileName);
        Press(Input(), Qt::CTRL | Qt::Key_O);
        break;
    case rpDrop: {
        QVERIFY(WriteFile(Path(fileName), "mov r1, #2\nbx lr\n"));
        const QString before = Input()->toPlainText();
        DropFile(Path(fileName));
        QTRY_VERIFY(Input()->toPlainText() != before);
        break;
    }
    case rpPasteCode:
        QGuiApplication::clipboard()->setText(QStringLiteral("E3A01002 E12FFF1E"));
        Press(Input(), Qt::CTRL | Qt::SHIFT | Qt::Key_V);
        break;
    }
}

void TestSourceKeeping::replacingMarkedTextThenTyping_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("start");  // how Input's text starts right after
    QTest::addColumn<bool>("whole");     // and whether that is all of it

    QTest::newRow("clear") << int(rpClear) << "" << true;
    QTest::newRow("open") << int(rpOpen) << "mov r1, #2\nbx lr\n" << true;
    QTest::newRow("drop") << int(rpDrop) << "mov r1, #2\nbx lr\n" << true;
    QTest::newRow("paste code as assembly") << int(rpPasteCode) << "@ " << false;
}

// The marks of a compile sit on lines of the text that goes. Replacing it,
// typing into what comes, and undoing and redoing the replacement must leave
// the box whole: the marks' hold on the old lines goes with them.
void TestSourceKeeping::replacingMarkedTextThenTyping()
{
    QFETCH(int, how);
    QFETCH(QString, start);
    QFETCH(bool, whole);

    // Typed, as a user does: the box has an undo history then.
    FocusAndWait(Input());
    QTest::keyClicks(Input(), QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    QVERIFY2(m_form->LinesText().contains(QStringLiteral("src.s:7: warning:")), qPrintable(m_form->LinesText()));
    // The finding marks line 1, and the box paints it.
    QTRY_VERIFY(!Input()->extraSelections().isEmpty());

    Replace(TReplacement(how), QStringLiteral("other.s"));
    const QString replaced = Input()->toPlainText();
    QVERIFY2(whole ? replaced == start : replaced.startsWith(start), qPrintable(replaced));
    QVERIFY(m_boxes.empty());

    FocusAndWait(Input());
    // The marks went with their lines: once the box has repainted, the only
    // cursor the document moves on a keystroke is the one that types. A cursor
    // of a mark's selection that the box has let go of must not be among them.
    QTest::qWait(20);
    QTRY_VERIFY(Input()->extraSelections().isEmpty());
    int movedCursors = 0;
    const auto counting = connect(Input()->document(), &QTextDocument::cursorPositionChanged, this,
                                  [&movedCursors] { ++movedCursors; });
    QTest::keyClicks(Input(), QStringLiteral("x"));
    disconnect(counting);
    QCOMPARE(movedCursors, 1);
    QTest::keyClicks(Input(), QStringLiteral("yz"));
    QTest::keyClick(Input(), Qt::Key_Return);
    QTest::keyClick(Input(), Qt::Key_Backspace);
    QTest::qWait(20);  // the box repaints and hands its marks over again
    QVERIFY(Input()->toPlainText().startsWith(QStringLiteral("xyz")));

    // Back to the marked text and on again, typing in between.
    for (int step = 0; step < 10 && Input()->toPlainText() != replaced; ++step)
        Input()->undo();
    QCOMPARE(Input()->toPlainText(), replaced);
    Input()->undo();
    QCOMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1"));
    QTest::qWait(20);
    Input()->redo();
    QCOMPARE(Input()->toPlainText(), replaced);
    QTest::keyClicks(Input(), QStringLiteral("nop"));
    QTest::qWait(20);
    QVERIFY(Input()->toPlainText().contains(QStringLiteral("nop")));

    // A style change and a new compile on the text that is there now.
    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    Input()->setPlainText(QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    QTRY_VERIFY(!Input()->extraSelections().isEmpty());
    QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);
    QTest::keyClicks(Input(), QStringLiteral("q"));
    QTest::qWait(20);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("q"));
}

void TestSourceKeeping::clearIsOneUndoStep()
{
    FocusAndWait(Input());
    QTest::keyClicks(Input(), QStringLiteral("mov r0, #1"));
    QTest::keyClick(Input(), Qt::Key_Return);
    QTest::keyClicks(Input(), QStringLiteral("bx lr"));
    QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);
    QCOMPARE(Input()->toPlainText(), QString());

    // Ctrl+Z in Input: the whole text again, in one step.
    Press(Input(), Qt::CTRL | Qt::Key_Z);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1\nbx lr"));
    // And Clear is redone as one step too.
    Input()->redo();
    QCOMPARE(Input()->toPlainText(), QString());
}

void TestSourceKeeping::clearOfEmptyInputChangesNothing()
{
    QVERIFY(!Input()->document()->isUndoAvailable());
    QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);
    QCOMPARE(Input()->toPlainText(), QString());
    QVERIFY(!Input()->document()->isUndoAvailable());
}

void TestSourceKeeping::undoOfOpenMovesTheSaveTarget_data()
{
    QTest::addColumn<bool>("byDrop");
    QTest::newRow("open") << false;
    QTest::newRow("drop") << true;
}

void TestSourceKeeping::undoOfOpenMovesTheSaveTarget()
{
    QFETCH(bool, byDrop);

    QVERIFY(WriteFile(Path("first.s"), "@ first\n"));
    QVERIFY(WriteFile(Path("second.s"), "@ second\r\n"));
    m_dialogAnswer = Path("first.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    if (byDrop) {
        DropFile(Path("second.s"));
        QTRY_COMPARE(Input()->toPlainText(), QStringLiteral("@ second\n"));
    } else {
        m_dialogAnswer = Path("second.s");
        Press(Input(), Qt::CTRL | Qt::Key_O);
        QCOMPARE(Input()->toPlainText(), QStringLiteral("@ second\n"));
    }

    // Undo: the first file's text, and Ctrl+S writes it there, with its own
    // line ends; the second file is untouched.
    Press(Input(), Qt::CTRL | Qt::Key_Z);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("@ first\n"));
    QVERIFY(QFile::remove(Path("first.s")));
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(ReadAll(Path("first.s")), QByteArray("@ first\n"));
    QCOMPARE(ReadAll(Path("second.s")), QByteArray("@ second\r\n"));

    // Redo: the second file's text, and its file and line ends again.
    Input()->redo();
    QCOMPARE(Input()->toPlainText(), QStringLiteral("@ second\n"));
    QVERIFY(QFile::remove(Path("second.s")));
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(ReadAll(Path("second.s")), QByteArray("@ second\r\n"));
    QCOMPARE(ReadAll(Path("first.s")), QByteArray("@ first\n"));
    QCOMPARE(m_dialogs.size(), std::size_t(byDrop ? 1 : 2));
    QVERIFY(m_boxes.empty());
}

void TestSourceKeeping::undoOfFirstOpenAsksForAName()
{
    FocusAndWait(Input());
    QTest::keyClicks(Input(), QStringLiteral("@ typed"));
    QVERIFY(WriteFile(Path("code.s"), "@ from the file\n"));
    m_dialogAnswer = Path("code.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("@ from the file\n"));

    Press(Input(), Qt::CTRL | Qt::Key_Z);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("@ typed"));
    // No file belongs to this text: Ctrl+S asks, and the file opened keeps its bytes.
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(2));
    QCOMPARE(m_dialogs.back().kind, fdSave);
    QCOMPARE(ReadAll(Path("code.s")), QByteArray("@ from the file\n"));

    // Redo: the file's text, and Ctrl+S writes it without asking.
    Input()->redo();
    Input()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(Input(), QStringLiteral("@ "));
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(2));
    QCOMPARE(ReadAll(Path("code.s")), QByteArray("@ @ from the file\n"));
    QVERIFY(m_boxes.empty());
}

void TestSourceKeeping::saveAsGoesWithTheTextThroughUndo()
{
    QVERIFY(WriteFile(Path("opened.s"), "@ opened\r\n"));
    m_dialogAnswer = Path("opened.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    m_dialogAnswer = Path("renamed.s");
    Press(Input(), Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    QCOMPARE(ReadAll(Path("renamed.s")), QByteArray("@ opened\r\n"));

    // Undo of the Open: the text before it, which has no file.
    Input()->undo();
    QCOMPARE(Input()->toPlainText(), QString());
    // Redo: the opened text, now saved under the new name, which Ctrl+S
    // writes again with the file's line ends; the opened file stays.
    Input()->redo();
    QVERIFY(QFile::remove(Path("renamed.s")));
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(ReadAll(Path("renamed.s")), QByteArray("@ opened\r\n"));
    QCOMPARE(ReadAll(Path("opened.s")), QByteArray("@ opened\r\n"));
    QCOMPARE(m_dialogs.size(), std::size_t(2));
    QVERIFY(m_boxes.empty());
}

void TestSourceKeeping::compileLeavesNoFocusOnClear_data()
{
    QTest::addColumn<int>("key");  // that presses Compile; 0: the mouse
    QTest::newRow("mouse") << 0;
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

// Disabled while it runs, Compile must not hand its focus on to Clear, where
// the user's next Return or Space would empty Input.
void TestSourceKeeping::compileLeavesNoFocusOnClear()
{
    QFETCH(int, key);

    const QString typed = QStringLiteral("mov r0, #1\nbx lr");
    Input()->setPlainText(typed);
    auto* convert = Child<QPushButton>("Convert");
    if (key == 0) {
        QTest::mouseClick(convert, Qt::LeftButton);
    } else {
        FocusAndWait(convert);
        QTest::keyClick(convert, Qt::Key(key));
    }
    QVERIFY(!convert->isEnabled());  // the compile runs
    QVERIFY(QApplication::focusWidget() != Child<QPushButton>("bClear"));
    // The user goes on pressing keys meanwhile.
    for (const Qt::Key next : {Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(m_form->windowHandle(), next);
    QVERIFY(WaitUntilCompileEnabled(*convert, kCompileTimeoutMs));
    QCOMPARE(Input()->toPlainText(), typed);

    // Back on Compile: the next key compiles again, and Input stays.
    QTRY_COMPARE(QApplication::focusWidget(), convert);
    QTest::keyClick(convert, Qt::Key_Space);
    QVERIFY(WaitUntilCompileEnabled(*convert, kCompileTimeoutMs));
    QCOMPARE(QApplication::focusWidget(), convert);
    QCOMPARE(Input()->toPlainText(), typed);
    QVERIFY(!Child<QPlainTextEdit>("Output")->toPlainText().isEmpty());
}

VENDREL_GUI_TEST_MAIN(TestSourceKeeping)
#include "tst_sourcekeeping.moc"
