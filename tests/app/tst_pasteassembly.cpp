// "Paste Code as Assembly" in the window: Ctrl+Shift+V and the menu item put
// the assembly of the clipboard's listing into Input as one undoable step and
// select the listing's style; a clipboard without a listing gets the standard
// error box and leaves Input alone. Offscreen, with the platform's clipboard.
#include "MainWindowTestBase.h"

#include "app/MainForm.h"
#include "disasm/ListingDisassembler.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <vector>

// Drives the real window through its focus, clipboard and key events and compares what lands in
// Input, which style button is checked and which message boxes were recorded in m_boxes. QtTest
// calls init() and cleanup() around every test function and every data row, so each starts with a
// newly opened window and an empty clipboard. The tests share one order: focus Input, fill the
// clipboard, wait until the action is enabled, then send the key or trigger the menu item. That
// wait matters, because the shortcut of a disabled action does not fire.
class TestPasteAssembly : public TMainWindowTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shortcutPastesAndSelectsStyle_data();
    void shortcutPastesAndSelectsStyle();
    void menuItemPastes();
    void bareLinesKeepStyle();
    void severalBlocks();
    void noListingGoesToStandardErrorBox();
    void tooLongForAListing();
    void availability();
    void clipboardFilledBeforeTheWindowOpened();

private:
    // Looked up by object name on every call, so it still finds the right action after a test has
    // closed the window and opened another.
    QAction* Action() const { return Child<QAction>(QStringLiteral("EditPasteCodeAsAssembly1")); }
    QString CheckedStyle() const;

};

void TestPasteAssembly::init()
{
    // The clipboard belongs to the application and not to the window, so text set by the previous
    // test would outlive it. It is cleared before the window opens; availability() relies on this
    // when it expects the action to be off at first.
    QGuiApplication::clipboard()->clear();
    QVERIFY(OpenMainWindow());
}

void TestPasteAssembly::cleanup()
{
    CloseMainWindow();
}

// Returns the object name of the first checked button in the order listed, or an empty string when
// none is checked, so a lost selection shows up as a failed comparison with the expected name.
QString TestPasteAssembly::CheckedStyle() const
{
    for (const char* name : {"RadioButton1", "mCode", "ttCode", "nCode"})
        if (Child<QRadioButton>(QString::fromLatin1(name))->isChecked())
            return QString::fromLatin1(name);
    return QString();
}

// Each row holds the clipboard text, the object name of the button that must end up checked, and
// the first line expected in Input. The rows also vary the line ends, letter case, indentation and
// blank lines. In the ARM rows the size word 00000008 covers the two words E3A00001 and E12FFF1E,
// hence "8 bytes" in the label.
void TestPasteAssembly::shortcutPastesAndSelectsStyle_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("firstLine");

    // mov r0, #1 / bx lr
    QTest::newRow("ARDS") << "023FE074 012FFF11\r\nE0000000 00000008\r\nE3A00001 E12FFF1E\r\n023FE074 E3520003"
                          << "RadioButton1" << "@ ARDS Standard code, 8 bytes";
    QTest::newRow("Animal Crossing") << "023FF090 012FFF11\nE0000000 00000008\nE3A00001 E12FFF1E\n023FF090 E3520003"
                                     << "mCode" << "@ Animal Crossing code, 8 bytes";
    QTest::newRow("Trainer Toolkit") << "088002a4 012fff11\ne0000000 00000008\ne3a00001 e12fff1e\n088002a4 e3520003\n"
                                     << "ttCode" << "@ Trainer Toolkit code, 8 bytes";
    QTest::newRow("Nitro Hax") << "\n  C2000000 00000008\r\n  E3A00001 E12FFF1E  \r\n\r\n" << "nCode"
                               << "@ Nitro Hax code, 8 bytes";
    // The Thumb word 47702001 is stored low half first: 2001 is the move into r0 and 4770 is bx
    // lr. The size of 4 leaves the closing 00000000 out of the code.
    QTest::newRow("Nitro Hax Thumb") << "C2000001 00000004\r\n47702001 00000000" << "nCode"
                                     << "@ Nitro Hax (Thumb) code, 4 bytes";
    // With a title in the text, the first line expected is the title as a comment and not the
    // format label.
    QTest::newRow("title, game ID and comments")
        << "Max HP\nIPKE-4DFFBF91\nC2000000 00000008 // the hook\nE3A00001 E12FFF1E\n" << "nCode" << "@ Max HP";
    QTest::newRow("cheats.xml codes line")
        << "<codes>023FF090 012FFF11 E0000000 00000008 E3A00001 E12FFF1E 023FF090 E3520003</codes>" << "mCode"
        << "@ Animal Crossing code, 8 bytes";
}

// The starting button differs from the expected one in every row: the mCode row starts from ttCode
// and the others from mCode. A paste that left the style alone would therefore fail.
void TestPasteAssembly::shortcutPastesAndSelectsStyle()
{
    QFETCH(QString, listing);
    QFETCH(QString, button);
    QFETCH(QString, firstLine);

    // Start from another style, with text of the user's own in Input.
    Child<QRadioButton>(button == u"mCode" ? QStringLiteral("ttCode") : QStringLiteral("mCode"))->setChecked(true);
    QPlainTextEdit* input = Input();
    FocusAndWait(input);
    QTest::keyClicks(input, QStringLiteral("old text"));
    QGuiApplication::clipboard()->setText(listing);
    QTRY_VERIFY(Action()->isEnabled());

    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);

    // The split on a bare line feed holds for the rows with CR LF too, since toPlainText()
    // separates its lines with '\n'.
    const QStringList lines = input->toPlainText().split(u'\n');
    QCOMPARE(lines.first(), firstLine);
    QVERIFY2(lines.contains(QStringLiteral("  bx    lr")), qPrintable(input->toPlainText()));
    QCOMPARE(CheckedStyle(), button);
    QVERIFY(m_boxes.empty());
    QCOMPARE(m_form->SourceText(), input->toPlainText());

    // One step back gives the old text, one forward the assembly again.
    const QString assembly = input->toPlainText();
    // A single undo has to bring back "old text". If the paste were recorded as a deletion and a
    // separate insertion, this step would stop at an empty box.
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(input->toPlainText(), QStringLiteral("old text"));
    input->redo();
    QCOMPARE(input->toPlainText(), assembly);
}

void TestPasteAssembly::menuItemPastes()
{
    auto* item = Child<QAction>(QStringLiteral("PasteCodeasAssembly1"));
    QVERIFY(item);
    QGuiApplication::clipboard()->setText(QStringLiteral("C2000000 00000004\r\nE12FFF1E 00000000"));
    FocusAndWait(Input());
    QTRY_VERIFY(item->isEnabled());
    // QMenu shows whatever follows a tab in the shortcut column, so the item's text must be the
    // action's text, a tab and the key in the platform's own spelling.
    QCOMPARE(item->text(), Action()->text() + u'\t' + Action()->shortcut().toString(QKeySequence::NativeText));
    item->trigger();
    QVERIFY(Input()->toPlainText().startsWith(QLatin1String("@ Nitro Hax code, 4 bytes\n")));
    QCOMPARE(CheckedStyle(), QStringLiteral("nCode"));
}

// Two words without any header give 8 bytes but name no format, so there is no style to select.
// ttCode is checked first because a new window starts on RadioButton1, and a fall back to that
// default would otherwise go unnoticed.
void TestPasteAssembly::bareLinesKeepStyle()
{
    Child<QRadioButton>(QStringLiteral("ttCode"))->setChecked(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("E3A00001 E12FFF1E"));
    FocusAndWait(Input());
    QTRY_VERIFY(Action()->isEnabled());
    QTest::keyClick(Input(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Input()->toPlainText().startsWith(QLatin1String("@ bare code lines, 8 bytes\n")));
    QCOMPARE(CheckedStyle(), QStringLiteral("ttCode"));
}

void TestPasteAssembly::severalBlocks()
{
    // Starts on a style that neither block stands for. Block 1, the E-type copy, has no button of
    // its own, so the change to ttCode at the end must come from block 2.
    Child<QRadioButton>(QStringLiteral("nCode"))->setChecked(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("Two hacks\n"
                                                         "E2000000 00000008\n"
                                                         "E3A00001 E12FFF1E\n"
                                                         "94000130 FFFB0000\n"
                                                         "088002A4 012FFF11\n"
                                                         "E0000000 00000004\n"
                                                         "E12FFF1E 00000000\n"
                                                         "088002A4 E3520003\n"
                                                         "D2000000 00000000\n"));
    FocusAndWait(Input());
    QTRY_VERIFY(Action()->isEnabled());
    QTest::keyClick(Input(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);

    // Both blocks, each marked; the other lines as comments; the style of
    // the block that has one.
    const QStringList lines = Input()->toPlainText().split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("@ Two hacks"));
    // filter() keeps the lines containing the text, so a size of 1 means that the marker is there
    // and is not repeated.
    QCOMPARE(lines.filter(QStringLiteral("@ ===== block 1: E-type code, 8 bytes copied to 0x02000000")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("@ ===== block 2: Trainer Toolkit code, 4 bytes")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("@ 94000130 FFFB0000  if Select is held")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("@ D2000000 00000000  end-code")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("  bx    lr")).size(), 2);
    QCOMPARE(CheckedStyle(), QStringLiteral("ttCode"));
    QVERIFY(m_boxes.empty());
}

void TestPasteAssembly::tooLongForAListing()
{
    QPlainTextEdit* input = Input();
    FocusAndWait(input);
    QTest::keyClicks(input, QStringLiteral("mov r0, r1"));
    // One character over the limit: a listing with blank lines after it.
    const QString listing = QStringLiteral("C2000000 00000004\nE12FFF1E 00000000");
    // The listing is 35 characters long (17 + 1 + 17), so limit + 1 - 35 line feeds bring the
    // whole text to exactly one over the limit. The action is still enabled for it; the length is
    // refused when pasting.
    QGuiApplication::clipboard()->setText(listing + QString(qsizetype(kListingTextLimit) + 1 - listing.size(), u'\n'));
    QTRY_VERIFY(Action()->isEnabled());

    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].text, QStringLiteral("The clipboard holds %1 characters, more than the %2 a code listing is "
                                             "read from.")
                                  .arg(kListingTextLimit + 1)
                                  .arg(kListingTextLimit));
    QCOMPARE(input->toPlainText(), QStringLiteral("mov r0, r1"));
    QCOMPARE(CheckedStyle(), QStringLiteral("RadioButton1"));

    // At the limit it is read.
    QGuiApplication::clipboard()->setText(listing + QString(qsizetype(kListingTextLimit) - listing.size(), u'\n'));
    // No wait is needed here, as the action was already enabled for the previous text. The box
    // count staying at 1 shows that this paste raised no second message.
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QVERIFY(input->toPlainText().startsWith(QLatin1String("@ Nitro Hax code, 4 bytes\n")));
}

void TestPasteAssembly::noListingGoesToStandardErrorBox()
{
    QPlainTextEdit* input = Input();
    FocusAndWait(input);
    QTest::keyClicks(input, QStringLiteral("mov r0, r1"));
    QGuiApplication::clipboard()->setText(QStringLiteral("023FE074 012FFF11\nE0000000 00000010\n04030201 08070605\n"
                                                         "023FE074 E3520003"));
    QTRY_VERIFY(Action()->isEnabled());

    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].caption, QStringLiteral("Vendrel"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("The clipboard holds no code listing: line 2: the size 00000010 is "
                                             "larger than the 8 bytes of the code lines."));
    QCOMPARE(input->toPlainText(), QStringLiteral("mov r0, r1"));
    QCOMPARE(CheckedStyle(), QStringLiteral("RadioButton1"));
    // Nothing was added to undo: one step back removes the typing.
    input->undo();
    // "mov r0, r1" has 10 characters. Had the refused paste left an undo step of its own, undoing
    // it would give the same 10 characters back.
    QVERIFY(input->toPlainText().size() < 10);
}

void TestPasteAssembly::availability()
{
    QAction* action = Action();
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    // A QAction's shortcut works only once the action has been added to a widget, so being in the
    // menu under another name would not be enough.
    QVERIFY(m_form->actions().contains(action));
    auto* menu = Child<QMenu>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu->actions().contains(Child<QAction>(QStringLiteral("PasteCodeasAssembly1"))));

    // Input focused, clipboard empty: off.
    FocusAndWait(Input());
    QVERIFY(!action->isEnabled());
    // Clipboard text: on while Input has the focus, off in the other boxes
    // and on the buttons.
    QGuiApplication::clipboard()->setText(QStringLiteral("anything"));
    QTRY_VERIFY(action->isEnabled());
    for (const char* other : {"Output", "Errors"}) {
        FocusAndWait(Child<QPlainTextEdit>(QString::fromLatin1(other)));
        QVERIFY2(!action->isEnabled(), other);
    }
    FocusAndWait(Child<QPushButton>(QStringLiteral("bClear")));
    QVERIFY(!action->isEnabled());
    // The key then reaches the Output box as an ordinary key and changes nothing.
    FocusAndWait(Child<QPlainTextEdit>(QStringLiteral("Output")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_boxes.empty());
    QVERIFY(Input()->toPlainText().isEmpty());
    FocusAndWait(Input());
    QVERIFY(action->isEnabled());
}

// The clipboard is asked when a box first needs it, not while the window
// starts: a listing copied before the window opened is still offered.
void TestPasteAssembly::clipboardFilledBeforeTheWindowOpened()
{
    // init() has already opened a window over an empty clipboard, so it is closed and a second one
    // opened after the text is set. cleanup() closes that second window.
    CloseMainWindow();
    QGuiApplication::clipboard()->setText(
        QStringLiteral("023FE074 012FFF11\nE0000000 00000008\nE3A00001 E12FFF1E\n023FE074 E3520003"));
    QVERIFY(OpenMainWindow());
    QAction* action = Action();
    FocusAndWait(Child<QPushButton>(QStringLiteral("bClear")));
    QVERIFY(!action->isEnabled());
    // Checked without a retry: moving the focus to Input must be enough to turn the action on,
    // with no clipboard change to prompt it.
    FocusAndWait(Input());
    QVERIFY(action->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_boxes.empty());
    QVERIFY2(Input()->toPlainText().contains(QStringLiteral("mov")), qPrintable(Input()->toPlainText()));
    // Emptied since: asked again.
    QGuiApplication::clipboard()->clear();
    // Input still has the focus, so only the emptied clipboard can turn the action off.
    QTRY_VERIFY(!action->isEnabled());
}

VENDREL_GUI_TEST_MAIN(TestPasteAssembly)

#include "tst_pasteassembly.moc"
