// The main window as the user meets it: its layout from the window
// description, the edit actions and their menu, Clear, Copy, the error box and
// the jump from an assembler message to its line. Runs on the offscreen
// platform with the real clipboard of that platform.
#include "MainWindowTestBase.h"
#include "app/Application.h"
#include "app/ClassicRadioStyle.h"
#include "app/MainForm.h"
#include "app/MessageBox.h"
#include "vendrel_version.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Drives a real main window with simulated mouse and key input and compares its widgets, actions
// and clipboard with tables of expected values. Functions ending in _data supply the rows that the
// test of the same name fetches. Qt Test calls init before and cleanup after every row, so each
// starts with a new window and an empty clipboard. Availability may change a little after its
// cause, hence the waiting comparisons. This list also fixes the order in which EnabledEditActions
// reports names, so expected lists must keep to it.
const QStringList kEditActions = {"EditCut1", "EditCopy1", "EditPaste1", "EditSelectAll1", "EditUndo1", "EditDelete1"};

// Records the keys that reach a control, leaving out the modifier keys
// pressed on their own on the way to a combination.
class KeyRecorder : public QObject {
public:
    // Filled in order of arrival, with the modifiers held at the time as part of each entry.
    std::vector<QKeyCombination> keys;

protected:
    // Returns false on every path, so the control still receives the event and behaves as it would
    // without the recorder.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Alt)
            keys.push_back(key->keyCombination());
        return false;
    }
};

// "l<first>" to "l<first + count - 1>", joined by `separator`.
QString NumberedLines(int first, int count, QChar separator)
{
    // The numbers run on from first: first 14 and count 3 with a bar give "l14|l15|l16". There is
    // no separator at either end, and a count of 0 gives an empty string.
    QStringList lines;
    for (int i = first; i < first + count; ++i)
        lines << QStringLiteral("l%1").arg(i);
    return lines.join(separator);
}

}  // namespace

class TestMainWindow : public TMainWindowTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void focusChainFollowsTable();
    void tabStops_data();
    void tabStops();
    void windowIsFixed();
    void fonts();
    void boxSettings();
    void radioGroup_data();
    void radioGroup();
    void captionsFitTheWindow_data();
    void captionsFitTheWindow();
    void codeStylePrecedence_data();
    void codeStylePrecedence();
    void actions_data();
    void actions();
    void menuItems();
    void availability_data();
    void availability();
    void shortcutsInBoxes_data();
    void shortcutsInBoxes();
    void keysReachFocusedControl_data();
    void keysReachFocusedControl();
    void returnPressesFocusedButton_data();
    void returnPressesFocusedButton();
    void returnElsewherePressesNoButton_data();
    void returnElsewherePressesNoButton();
    void menuOpensOverBoxes_data();
    void menuOpensOverBoxes();
    void menuCopyTakesSelectionButtonTakesAll();
    void clear();
    void copy_data();
    void copy();
    void copyFailureGoesToStandardErrorBox();
    void aboutIsModalAndGoesAfterClosing();
    void errorLines_data();
    void errorLines();
    void errorsFollowNewestLine();
    void errorsScrollOverTheirLines();
    void jumpToError_data();
    void jumpToError();
    void noJumpBelowTheLastLine_data();
    void noJumpBelowTheLastLine();
    void copyErrorLines_data();
    void copyErrorLines();
    void sourceTextIsExact();

private:
    // Gives null when the name belongs to a control that is not a text box. The availability test
    // relies on that to tell boxes from buttons.
    QPlainTextEdit* Box(const QString& name) const { return Child<QPlainTextEdit>(name); }
    QAction* Action(const QString& name) const { return Child<QAction>(name); }
    QStringList EnabledEditActions() const;

};

void TestMainWindow::init()
{
    // Emptied before the window opens, so that Paste starts from a clipboard without the text of
    // an earlier row.
    QGuiApplication::clipboard()->clear();
    QVERIFY(OpenMainWindow());
}

// Qt Test also runs this after a failed row, so a failure does not leave its window open for the
// next one.
void TestMainWindow::cleanup()
{
    CloseMainWindow();
}

// Collects the enabled actions in the order of kEditActions, whatever order they were enabled in.
// A comparison with a list in another order would fail even if the same actions were enabled.
QStringList TestMainWindow::EnabledEditActions() const
{
    QStringList enabled;
    for (const QString& name : kEditActions) {
        if (Action(name)->isEnabled())
            enabled << name;
    }
    return enabled;
}

void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // Relative to the window, since the test also requires every control to be a direct child of
    // the form.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    QTest::newRow("Input") << "Input" << "QPlainTextEdit" << QRect(8, 8, 185, 257) << "";
    QTest::newRow("Output") << "Output" << "QPlainTextEdit" << QRect(199, 8, 185, 257) << "";
    QTest::newRow("Convert") << "Convert" << "QPushButton" << QRect(23, 271, 75, 25) << "Compile";
    QTest::newRow("bClear") << "bClear" << "QPushButton" << QRect(104, 271, 75, 25) << "Clear";
    QTest::newRow("bCopy") << "bCopy" << "QPushButton" << QRect(215, 271, 75, 25) << "Copy";
    QTest::newRow("Errors") << "Errors" << "QPlainTextEdit" << QRect(7, 340, 376, 65) << "";
    // The radio buttons reach past the window's edge: 296 + 113 = 409, while the window is 391
    // wide. The test of the captions deals with the room that is left.
    QTest::newRow("ttCode") << "ttCode" << "QRadioButton" << QRect(296, 305, 113, 17) << "Trainer Toolkit";
    QTest::newRow("mCode") << "mCode" << "QRadioButton" << QRect(296, 288, 113, 17) << "Animal Crossing";
    QTest::newRow("RadioButton1") << "RadioButton1" << "QRadioButton" << QRect(296, 271, 113, 17) << "ARDS Standard";
    QTest::newRow("bAbout") << "bAbout" << "QPushButton" << QRect(23, 304, 156, 25) << "About";
    QTest::newRow("nCode") << "nCode" << "QRadioButton" << QRect(296, 322, 113, 17) << "Nitro Hax";
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    auto* widget = Child<QWidget>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), m_form.get());
    // Compares the exact class name, so a subclass that declares Q_OBJECT would fail here although
    // a cast to the base class would succeed.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->geometry(), geometry);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QCOMPARE(button->text(), text);
        // An ampersand in a caption would make the following letter an Alt shortcut.
        QVERIFY2(!button->text().contains(u'&'), "no caption has an access key");
    } else {
        QCOMPARE(qobject_cast<QPlainTextEdit*>(widget)->toPlainText(), text);
    }
    if (auto* push = qobject_cast<QPushButton*>(widget)) {
        // No default button; Return presses the button that has the focus.
        QVERIFY(!push->isDefault());
        // With autoDefault set, a push button reacts to Return while it has the focus.
        // returnPressesFocusedButton tests the effect.
        QVERIFY(push->autoDefault());
    }
}

// Follows Qt's focus chain, which is a ring, from Input until it comes back to Input. The loop
// tests its condition at the end because start and finish are the same widget.
void TestMainWindow::focusChainFollowsTable()
{
    const QStringList expected = {"Input",  "Output", "Convert",      "bClear", "bCopy", "Errors",
                                  "ttCode", "mCode",  "RadioButton1", "bAbout", "nCode"};
    QStringList chain;
    QWidget* widget = Box("Input");
    do {
        // The ring also holds the window itself and inner parts of the boxes, such as viewports.
        // Only named direct children from the table are kept.
        if (widget->parentWidget() == m_form.get() && expected.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != Box("Input"));
    QCOMPARE(chain, expected);
}

// The radio group counts as one Tab stop, the selected button, which keeps its own place in the
// chain. That is why nCode comes after bAbout in the last row while the other three come before
// it. The final Input in each row shows that the chain closes.
void TestMainWindow::tabStops_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("stops");

    QTest::newRow("ARDS Standard selected")
        << "RadioButton1"
        << QStringList{"Input", "Output", "Convert", "bClear", "bCopy", "Errors", "RadioButton1", "bAbout", "Input"};
    QTest::newRow("Trainer Toolkit selected")
        << "ttCode"
        << QStringList{"Input", "Output", "Convert", "bClear", "bCopy", "Errors", "ttCode", "bAbout", "Input"};
    QTest::newRow("Animal Crossing selected")
        << "mCode"
        << QStringList{"Input", "Output", "Convert", "bClear", "bCopy", "Errors", "mCode", "bAbout", "Input"};
    QTest::newRow("Nitro Hax selected")
        << "nCode"
        << QStringList{"Input", "Output", "Convert", "bClear", "bCopy", "Errors", "bAbout", "nCode", "Input"};
}

void TestMainWindow::tabStops()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, stops);

    // The selection is made by a click, which also moves the focus, so the focus is put back on
    // Input before the counting starts.
    QTest::mouseClick(Child<QRadioButton>(selected), Qt::LeftButton);
    QVERIFY(Child<QRadioButton>(selected)->isChecked());
    FocusAndWait(Box("Input"));
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Input is already in the visited list, so one key fewer than the number of stops is pressed:
    // 8 keys for 9 entries. Each key goes to the control that has the focus at that moment.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, stops);
    QVERIFY2(Box("Input")->toPlainText().isEmpty(), "Tab moves the focus on; it is not typed");
}

void TestMainWindow::windowIsFixed()
{
    // The caption's version is the one the build gives the version block.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Vendrel  v" VENDREL_DISPLAY_VERSION));
    // The title of the native window is checked apart from the widget's property, since that is
    // the one the desktop shows.
    QCOMPARE(m_form->windowHandle()->title(), QStringLiteral("Vendrel  v" VENDREL_DISPLAY_VERSION));
    QCOMPARE(m_form->size(), QSize(391, 410));
    QCOMPARE(m_form->minimumSize(), QSize(391, 410));
    QCOMPARE(m_form->maximumSize(), QSize(391, 410));
    QVERIFY(m_form->isWindow());
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));

    // Equal minimum and maximum sizes hold the window at its size, so both a resize and maximizing
    // must leave it unchanged.
    m_form->resize(600, 700);
    QCOMPARE(m_form->size(), QSize(391, 410));
    m_form->showMaximized();
    // A change of window state may be handled later, so the size is given time to settle.
    QTRY_COMPARE(m_form->size(), QSize(391, 410));
    QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("Vendrel"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("vendrel"));
    QVERIFY(!QApplication::windowIcon().isNull());
    // Reading through value gives an invalid size for an empty list, which fails the comparison
    // instead of reading past the end.
    QCOMPARE(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
}

// QFont reports the family that was asked for, not the one in use. QFontInfo and the measured
// widths tell what was really found: a narrow i and a wide W must advance equally.
void TestMainWindow::fonts()
{
    QCOMPARE(m_form->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(m_form->font().pointSize(), 8);
    for (const char* name : {"Input", "Output"}) {
        const QFont font = Box(name)->font();
        QCOMPARE(font.family(), QStringLiteral("Courier New"));
        QCOMPARE(font.pointSize(), 9);
        // fonts-liberation gives Courier New its metric twin: fixed pitch.
        QVERIFY(QFontInfo(font).fixedPitch());
        QCOMPARE(QFontMetrics(font).horizontalAdvance(QStringLiteral("W")),
                 QFontMetrics(font).horizontalAdvance(QStringLiteral("i")));
    }
    // Errors and the buttons have the font of the form; only Input and Output differ.
    QCOMPARE(Box("Errors")->font(), m_form->font());
    QCOMPARE(Child<QPushButton>("Convert")->font(), m_form->font());
}

void TestMainWindow::boxSettings()
{
    for (const char* name : {"Input", "Output"}) {
        QPlainTextEdit* box = Box(name);
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // With this set, Tab moves on to the next control instead of being typed. The tabStops
        // test relies on it.
        QVERIFY(box->tabChangesFocus());
        QVERIFY(box->toolTip().isEmpty());
    }
    QVERIFY(!Box("Input")->isReadOnly());
    QVERIFY(Box("Output")->isReadOnly());

    QPlainTextEdit* errors = Box("Errors");
    QCOMPARE(errors->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(errors->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(errors->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(errors->isReadOnly());
    QVERIFY(errors->tabChangesFocus());
    QCOMPARE(errors->toolTip(), QStringLiteral("Error output"));
    for (QWidget* widget : m_form->findChildren<QAbstractButton*>())
        QVERIFY2(widget->toolTip().isEmpty(), qPrintable(widget->objectName()));

    // Typing Return starts a new line in Input; long lines do not wrap.
    FocusAndWait(Box("Input"));
    // 200 characters are wider than the box, so with wrapping off the first block still has one
    // layout line and the horizontal bar gets a range above 0.
    QTest::keyClicks(Box("Input"), QString(200, u'x'));
    QTest::keyClick(Box("Input"), Qt::Key_Return);
    QTest::keyClicks(Box("Input"), QStringLiteral("y"));
    QCOMPARE(Box("Input")->toPlainText(), QString(200, u'x') + QStringLiteral("\ny"));
    QCOMPARE(Box("Input")->document()->firstBlock().layout()->lineCount(), 1);
    QVERIFY(Box("Input")->horizontalScrollBar()->maximum() > 0);

    // Errors wraps its long lines at the box's width.
    m_form->ApplyLines({QString(400, u'e')}, false);
    // 400 letters without a space must break inside the word. The layout may follow later, so the
    // check waits for it.
    QTRY_VERIFY(Box("Errors")->document()->firstBlock().layout()->lineCount() > 1);
}

void TestMainWindow::captionsFitTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    QTest::newRow("RadioButton1") << "RadioButton1" << "ARDS Standard";
    QTest::newRow("mCode") << "mCode" << "Animal Crossing";
    QTest::newRow("ttCode") << "ttCode" << "Trainer Toolkit";
    QTest::newRow("nCode") << "nCode" << "Nitro Hax";
}

void TestMainWindow::captionsFitTheWindow()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);

    auto* radio = Child<QRadioButton>(name);
    QCOMPARE(radio->text(), caption);
    // The window's client area ends at its right edge; the button is wider
    // than the room it has there, so its own width does not tell.
    const int room = m_form->width() - radio->x();
    // 391 - 296 = 95. The fixed number makes the test fail if either the window or the button is
    // moved, rather than measuring against a new width unnoticed.
    QCOMPARE(room, 95);
    QVERIFY2(radio->sizeHint().width() <= room,
             qPrintable(QStringLiteral("%1 needs %2 px, %3 px left").arg(caption).arg(radio->sizeHint().width()).arg(room)));
    // Where the caption's last pixel lands: indicator, spacing, then the text.
    QStyleOptionButton option;
    option.initFrom(radio);
    // initFrom copies the general state of the widget but not its caption, so the text is set by
    // hand.
    option.text = radio->text();
    const QRect contents = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    // The style tells where the contents start, after the indicator and the spacing. Adding the
    // width of the caption gives the x position where the text ends, in the same coordinates as
    // room.
    const int textEnd = contents.left() + radio->fontMetrics().horizontalAdvance(caption);
    QVERIFY2(textEnd <= room, qPrintable(QStringLiteral("%1 ends at %2 px, %3 px left").arg(caption).arg(textEnd).arg(room)));
    // Still the window's font, and the same for all four, narrowed only as far
    // as the widest caption needs: one step wider, some caption would not fit.
    QCOMPARE(radio->font().family(), m_form->font().family());
    QCOMPARE(radio->font().pointSize(), m_form->font().pointSize());
    const QFont font = radio->font();
    for (const char* other : {"RadioButton1", "mCode", "ttCode", "nCode"})
        QCOMPARE(Child<QRadioButton>(other)->font(), font);
    // AnyStretch is Qt's value for a font without a stretch of its own. It is treated as 100, the
    // normal width, so that the comparisons below work on percentages.
    const int stretch = font.stretch() == QFont::AnyStretch ? 100 : font.stretch();
    QVERIFY(stretch >= kNarrowestCaptionStretch);
    if (stretch < 100) {
        QFont wider = font;
        // Tries the next wider step, for example 90 after 85. If every caption still fitted there,
        // the present font would be narrower than it has to be.
        wider.setStretch(stretch + 5);
        bool someCaptionCut = false;
        for (const char* other : {"RadioButton1", "mCode", "ttCode", "nCode"}) {
            const QRadioButton* original = Child<QRadioButton>(other);
            // A separate button with the same caption and style is measured, so the fonts in the
            // window under test stay as they are.
            QRadioButton probe(original->text());
            probe.setStyle(original->style());
            probe.setFont(wider);
            // One caption that is too wide is enough, because all four share one font and the
            // widest decides.
            someCaptionCut = someCaptionCut || probe.sizeHint().width() > m_form->width() - original->x();
        }
        QVERIFY2(someCaptionCut, qPrintable(QStringLiteral("all fit at %1 %").arg(stretch + 5)));
    }
    // Puts the measured numbers in the log even when the test passes, which helps to compare
    // machines with different fonts.
    qInfo("%s: %d px of %d, font stretch %d %%", qPrintable(caption), radio->sizeHint().width(), room, stretch);
}

void TestMainWindow::radioGroup_data()
{
    QTest::addColumn<QString>("clicked");
    // The enumeration is carried as int, so the column needs no registered type and a failure
    // prints the two numbers.
    QTest::addColumn<int>("style");

    QTest::newRow("ARDS Standard") << "RadioButton1" << int(csArdsStandard);
    QTest::newRow("Animal Crossing") << "mCode" << int(csAnimalCrossing);
    QTest::newRow("Trainer Toolkit") << "ttCode" << int(csTrainerToolkit);
    QTest::newRow("Nitro Hax") << "nCode" << int(csNitroHax);
}

void TestMainWindow::radioGroup()
{
    QFETCH(QString, clicked);
    QFETCH(int, style);

    const QStringList radios = {"RadioButton1", "mCode", "ttCode", "nCode"};
    // A new window starts with ARDS Standard, so its row also covers a click on the button that is
    // already selected.
    QVERIFY(Child<QRadioButton>("RadioButton1")->isChecked());
    QCOMPARE(int(m_form->SelectedCodeStyle()), int(csArdsStandard));

    // Twice: selecting the selected one again changes nothing.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(Child<QRadioButton>(clicked), Qt::LeftButton);
        for (const QString& name : radios)
            QCOMPARE(Child<QRadioButton>(name)->isChecked(), name == clicked);
        QCOMPARE(int(m_form->SelectedCodeStyle()), style);
    }
}

// Taken together the rows define the order: Nitro Hax wins over the rest, then Animal Crossing,
// then Trainer Toolkit. ARDS Standard is the answer when none of those three is checked, even if
// it is not checked itself.
void TestMainWindow::codeStylePrecedence_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<int>("style");

    QTest::newRow("none") << QStringList{} << int(csArdsStandard);
    QTest::newRow("all four") << QStringList{"RadioButton1", "mCode", "ttCode", "nCode"} << int(csNitroHax);
    QTest::newRow("Animal Crossing and Trainer Toolkit") << QStringList{"mCode", "ttCode"} << int(csAnimalCrossing);
    QTest::newRow("Trainer Toolkit and ARDS") << QStringList{"ttCode", "RadioButton1"} << int(csTrainerToolkit);
    QTest::newRow("Nitro Hax and ARDS") << QStringList{"nCode", "RadioButton1"} << int(csNitroHax);
    QTest::newRow("Nitro Hax and Animal Crossing") << QStringList{"nCode", "mCode"} << int(csNitroHax);
}

void TestMainWindow::codeStylePrecedence()
{
    QFETCH(QStringList, checked);
    QFETCH(int, style);

    // The group never allows this; the query must still answer by precedence.
    for (const char* name : {"RadioButton1", "mCode", "ttCode", "nCode"}) {
        auto* radio = Child<QRadioButton>(name);
        // Must come before setChecked. While a button is exclusive, checking it unchecks the
        // others, and the selected one cannot be unchecked.
        radio->setAutoExclusive(false);
        radio->setChecked(checked.contains(QLatin1String(name)));
    }
    QCOMPARE(int(m_form->SelectedCodeStyle()), style);
}

void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // The sequences are written out as keys instead of Qt's standard keys, so the expected
    // shortcut does not depend on the platform.
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("shortHint");
    QTest::addColumn<QString>("longHint");

    QTest::newRow("EditCut1") << "EditCut1" << "Cu&t" << QKeySequence(Qt::CTRL | Qt::Key_X) << "Cut"
                              << "Cuts the selection and puts it on the Clipboard";
    QTest::newRow("EditCopy1") << "EditCopy1" << "&Copy" << QKeySequence(Qt::CTRL | Qt::Key_C) << "Copy"
                               << "Copies the selection and puts it on the Clipboard";
    QTest::newRow("EditPaste1") << "EditPaste1" << "&Paste" << QKeySequence(Qt::CTRL | Qt::Key_V) << "Paste"
                                << "Inserts Clipboard contents";
    QTest::newRow("EditSelectAll1") << "EditSelectAll1" << "Select &All" << QKeySequence(Qt::CTRL | Qt::Key_A)
                                    << "Select All" << "Selects the entire document";
    QTest::newRow("EditUndo1") << "EditUndo1" << "&Undo" << QKeySequence(Qt::CTRL | Qt::Key_Z) << "Undo"
                               << "Reverts the last action";
    QTest::newRow("EditDelete1") << "EditDelete1" << "&Delete" << QKeySequence(Qt::Key_Delete) << "Delete"
                                 << "Erases the selection";
    QTest::newRow("EditPasteCodeAsAssembly1")
        << "EditPasteCodeAsAssembly1" << "Paste C&ode as Assembly" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)
        << "Paste Code as Assembly" << "Replaces the text with the assembly of the code listing on the Clipboard";
}

void TestMainWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, shortHint);
    QFETCH(QString, longHint);

    QAction* action = Action(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    // A second shortcut on the action would pass the comparison above, which looks at the first
    // one only.
    QCOMPARE(action->shortcuts().size(), 1);
    QCOMPARE(action->toolTip(), shortHint);
    QCOMPARE(action->statusTip(), longHint);
    // An action's shortcut works only if the action is attached to a widget; here that has to be
    // the window itself.
    QVERIFY(m_form->actions().contains(action));
    QVERIFY(action->icon().isNull());

    // No other action in the window answers to the same key, or neither would fire.
    for (QAction* other : m_form->findChildren<QAction*>()) {
        if (other != action)
            QVERIFY2(!other->shortcuts().contains(shortcut), qPrintable(other->objectName()));
    }
}

// Menu items are objects of their own that mirror the edit actions in text and state, and choosing
// one triggers its action. The test compares the structure first, then the mirroring, then the
// effect.
void TestMainWindow::menuItems()
{
    auto* menu = Child<QMenu>("PopupMenu1");
    QVERIFY(menu);
    const QList<QAction*> items = menu->actions();
    QStringList names;
    for (QAction* item : items)
        names << item->objectName();
    // The file items under the third separator are tested with Open and Save,
    // the cheat-file item under the last with the cheat-file commands.
    QCOMPARE(names, (QStringList{"Undo1", "N1", "Copy1", "Copy2", "Paste1", "PasteCodeasAssembly1", "Delete1", "N2",
                                 "w1", "N3", "Open1", "Save1", "SaveAs1", "N4", "EditAddCodeToCheatFile1"}));

    // Pairs each item with the action it shows. The names do not match one for one: Copy1 shows
    // Cut and Copy2 shows Copy, so look items up here rather than by their names.
    const QList<std::pair<QString, QString>> shows = {
        {"Undo1", "EditUndo1"},   {"Copy1", "EditCut1"},       {"Copy2", "EditCopy1"},
        {"Paste1", "EditPaste1"}, {"Delete1", "EditDelete1"}, {"w1", "EditSelectAll1"},
        {"PasteCodeasAssembly1", "EditPasteCodeAsAssembly1"},
    };
    QVERIFY(Action("N1")->isSeparator());
    QVERIFY(Action("N2")->isSeparator());

    // Give the actions a mix of states, then check that each item mirrors its own.
    FocusAndWait(Box("Input"));
    // Typing makes Undo and Select All available. With nothing selected, Cut, Copy and Delete stay
    // unavailable, so items of both kinds are compared.
    QTest::keyClicks(Box("Input"), QStringLiteral("mov r0, r1"));
    for (const auto& [itemName, actionName] : shows) {
        QAction* item = Action(itemName);
        QAction* action = Action(actionName);
        // A menu puts what follows the tab character in its shortcut column. The key appears as
        // text only.
        QCOMPARE(item->text(), action->text() + u'\t' + action->shortcut().toString(QKeySequence::NativeText));
        QCOMPARE(item->isEnabled(), action->isEnabled());
        // A real shortcut on the item would clash with the one on its action, and then neither
        // would fire.
        QVERIFY(item->shortcuts().isEmpty());
        QVERIFY(item->icon().isNull());
    }
    // These two lines confirm that the mix exists. With every action in the same state, the loop
    // above would prove little.
    QVERIFY(Action("w1")->isEnabled());
    QVERIFY(!Action("Copy2")->isEnabled());

    // Choosing an item runs its action on the focused box.
    QSignalSpy selectAll(Action("EditSelectAll1"), &QAction::triggered);
    // The item is triggered directly, without opening the menu, while Input keeps the focus.
    Action("w1")->trigger();
    QCOMPARE(selectAll.size(), 1);
    QCOMPARE(Box("Input")->textCursor().selectedText(), QStringLiteral("mov r0, r1"));
    // Select All has just produced a selection, and the item must follow the new state of the Copy
    // action.
    QTRY_VERIFY(Action("Copy2")->isEnabled());
}

void TestMainWindow::availability_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("text");       // typed into Input, or put into Output / Errors
    QTest::addColumn<bool>("selectText");
    QTest::addColumn<QString>("clipboard");  // null: the clipboard holds nothing
    QTest::addColumn<bool>("clearAfter");    // press Clear before focusing
    QTest::addColumn<QStringList>("enabled");

    // A null string means that the row leaves the clipboard as init emptied it, while a string
    // that is empty but not null is really put there. The two must stay distinct, because Paste is
    // available only in the second case.
    const QString none;
    const QStringList all = kEditActions;

    QTest::newRow("Input empty, clipboard empty") << "Input" << "" << false << none << false << QStringList{};
    QTest::newRow("Input empty, clipboard text")
        << "Input" << "" << false << "x" << false << QStringList{"EditPaste1"};
    QTest::newRow("Input empty, clipboard empty text")
        << "Input" << "" << false << "" << false << QStringList{"EditPaste1"};
    QTest::newRow("Input typed") << "Input" << "mov r0, r1" << false << none << false
                                 << QStringList{"EditSelectAll1", "EditUndo1"};
    QTest::newRow("Input typed, clipboard text") << "Input" << "mov r0, r1" << false << "x" << false
                                                 << QStringList{"EditPaste1", "EditSelectAll1", "EditUndo1"};
    QTest::newRow("Input typed and selected, clipboard text")
        << "Input" << "mov r0, r1" << true << "x" << false << all;
    QTest::newRow("Input typed and selected, clipboard empty")
        << "Input" << "mov r0, r1" << true << none << false
        << QStringList{"EditCut1", "EditCopy1", "EditSelectAll1", "EditUndo1", "EditDelete1"};
    // Clear is an edit that Undo takes back.
    QTest::newRow("Input after Clear") << "Input" << "mov r0, r1" << false << "x" << true
                                       << QStringList{"EditPaste1", "EditUndo1"};
    QTest::newRow("Output empty") << "Output" << "" << false << "x" << false << QStringList{};
    QTest::newRow("Output with text") << "Output" << "023FE074 012FFF11" << false << "x" << false
                                      << QStringList{"EditSelectAll1"};
    QTest::newRow("Output selected") << "Output" << "023FE074 012FFF11" << true << "x" << false
                                     << QStringList{"EditCopy1", "EditSelectAll1"};
    QTest::newRow("Errors empty") << "Errors" << "" << false << "x" << false << QStringList{};
    QTest::newRow("Errors with text") << "Errors" << "src.s:7: Error: x" << false << "x" << false
                                      << QStringList{"EditSelectAll1"};
    QTest::newRow("Errors selected") << "Errors" << "src.s:7: Error: x" << true << "x" << false
                                     << QStringList{"EditCopy1", "EditSelectAll1"};
    // With a button or radio button focused, nothing is available, however
    // ready Input would be.
    for (const char* control : {"Convert", "bClear", "bCopy", "bAbout", "RadioButton1"})
        QTest::newRow(control) << control << "mov r0, r1" << true << "x" << false << QStringList{};
}

// Prepares the text, the selection and the clipboard first and moves the focus last, since the
// focused control decides which actions are available.
void TestMainWindow::availability()
{
    QFETCH(QString, focus);
    QFETCH(QString, text);
    QFETCH(bool, selectText);
    QFETCH(QString, clipboard);
    QFETCH(bool, clearAfter);
    QFETCH(QStringList, enabled);

    if (!clipboard.isNull())
        QGuiApplication::clipboard()->setText(clipboard);

    // For a button or radio button there is no box to fill, so the text goes into Input and only
    // the focus differs.
    const QString boxName = Box(focus) ? focus : QStringLiteral("Input");
    QPlainTextEdit* box = Box(boxName);
    if (boxName == u"Input") {
        FocusAndWait(box);
        // Typed rather than set, because setPlainText clears the undo history and the rows expect
        // Undo to be available.
        QTest::keyClicks(box, text);
    } else if (boxName == u"Output") {
        m_form->SetOutputText(text);
    } else if (!text.isEmpty()) {
        // Skipped for empty text, since a batch holding one empty string would add an empty line
        // instead of leaving the box without lines.
        m_form->ApplyLines({text}, false);
    }
    if (selectText)
        box->selectAll();
    if (clearAfter)
        QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);

    FocusAndWait(Child<QWidget>(focus));
    // The expected list is complete, so an action that is enabled but not listed fails the row
    // too.
    QTRY_COMPARE(EnabledEditActions(), enabled);
}

void TestMainWindow::shortcutsInBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selectText");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("triggered");  // empty: no edit action fires
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("selectionAfter");
    QTest::addColumn<QString>("clipboardAfter");

    const QKeySequence cut(Qt::CTRL | Qt::Key_X), copy(Qt::CTRL | Qt::Key_C), paste(Qt::CTRL | Qt::Key_V),
        selectAll(Qt::CTRL | Qt::Key_A), undo(Qt::CTRL | Qt::Key_Z), del(Qt::Key_Delete);
    // The clipboard holds "clip" before every row. A row that ends with the code there shows that
    // something was copied, and a row that ends with "clip" shows that nothing was.
    const QString code = QStringLiteral("mov r0, r1");
    const QString clip = QStringLiteral("clip");

    QTest::newRow("Input Ctrl+A") << "Input" << code << false << selectAll << "EditSelectAll1" << code << code << clip;
    QTest::newRow("Input Ctrl+C") << "Input" << code << true << copy << "EditCopy1" << code << code << code;
    QTest::newRow("Input Ctrl+X") << "Input" << code << true << cut << "EditCut1" << "" << "" << code;
    QTest::newRow("Input Ctrl+V") << "Input" << code << true << paste << "EditPaste1" << clip << "" << clip;
    QTest::newRow("Input Del") << "Input" << code << true << del << "EditDelete1" << "" << "" << clip;
    // The whole typed text goes with one Ctrl+Z, because characters typed one after another join
    // into a single undo step.
    QTest::newRow("Input Ctrl+Z") << "Input" << code << false << undo << "EditUndo1" << "" << "" << clip;
    // Unavailable: the key goes to the box as an ordinary key.
    QTest::newRow("Input Del without selection")
        << "Input" << code << false << del << "" << code << "" << clip;
    QTest::newRow("Output Ctrl+A") << "Output" << code << false << selectAll << "EditSelectAll1" << code << code
                                   << clip;
    QTest::newRow("Output Ctrl+C") << "Output" << code << true << copy << "EditCopy1" << code << code << code;
    // In a read-only box the keys that would edit trigger nothing, and text, selection and
    // clipboard all stay as they were.
    QTest::newRow("Output Ctrl+X") << "Output" << code << true << cut << "" << code << code << clip;
    QTest::newRow("Output Ctrl+V") << "Output" << code << true << paste << "" << code << code << clip;
    QTest::newRow("Output Del") << "Output" << code << true << del << "" << code << code << clip;
    QTest::newRow("Output Ctrl+Z") << "Output" << code << false << undo << "" << code << "" << clip;
    QTest::newRow("Errors Ctrl+A") << "Errors" << code << false << selectAll << "EditSelectAll1" << code << code
                                   << clip;
    QTest::newRow("Errors Ctrl+C") << "Errors" << code << true << copy << "EditCopy1" << code << code << code;
    QTest::newRow("Errors Ctrl+X") << "Errors" << code << true << cut << "" << code << code << clip;
    QTest::newRow("Errors Del") << "Errors" << code << true << del << "" << code << code << clip;
}

void TestMainWindow::shortcutsInBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(bool, selectText);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, triggered);
    QFETCH(QString, textAfter);
    QFETCH(QString, selectionAfter);
    QFETCH(QString, clipboardAfter);

    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    QPlainTextEdit* edit = Box(box);
    FocusAndWait(edit);
    if (box == u"Input")
        QTest::keyClicks(edit, text);
    else if (box == u"Output")
        m_form->SetOutputText(text);
    else
        m_form->ApplyLines({text}, false);
    if (selectText)
        edit->selectAll();

    // One spy for each action in the order of kEditActions, so the same index serves both lists
    // below. They are held by pointer because a QSignalSpy cannot be copied.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QString& name : kEditActions)
        spies.push_back(std::make_unique<QSignalSpy>(Action(name), &QAction::triggered));

    QTest::keySequence(edit, keys);

    // Checks every action, not just the expected one, so a key that fires two actions fails. With
    // an empty triggered column, each count must be 0.
    for (qsizetype i = 0; i < kEditActions.size(); ++i)
        QCOMPARE(spies[std::size_t(i)]->size(), kEditActions[i] == triggered ? 1 : 0);
    QCOMPARE(edit->toPlainText(), textAfter);
    QCOMPARE(edit->textCursor().selectedText(), selectionAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
}

void TestMainWindow::keysReachFocusedControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QKeySequence>("keys");

    const QList<std::pair<const char*, QKeySequence>> keys = {
        {"Ctrl+X", QKeySequence(Qt::CTRL | Qt::Key_X)}, {"Ctrl+C", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Ctrl+V", QKeySequence(Qt::CTRL | Qt::Key_V)}, {"Ctrl+A", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"Ctrl+Z", QKeySequence(Qt::CTRL | Qt::Key_Z)}, {"Del", QKeySequence(Qt::Key_Delete)},
    };
    // Five controls with six keys each give 30 rows.
    for (const char* control : {"Convert", "bClear", "bCopy", "bAbout", "RadioButton1"}) {
        for (const auto& [keyName, sequence] : keys)
            QTest::addRow("%s %s", control, keyName) << control << sequence;
    }
}

void TestMainWindow::keysReachFocusedControl()
{
    QFETCH(QString, control);
    QFETCH(QKeySequence, keys);

    // Input is ready for every command, so only the focus can hold them back.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    FocusAndWait(Box("Input"));
    QTest::keyClicks(Box("Input"), QStringLiteral("mov r0, r1"));
    // Text, selection and clipboard are all in place, so the actions would be enabled if Input
    // still had the focus.
    Box("Input")->selectAll();

    auto* widget = Child<QWidget>(control);
    FocusAndWait(widget);
    KeyRecorder recorder;
    // Installed after the typing and the change of focus, so that only the keys of the sequence
    // under test are recorded.
    widget->installEventFilter(&recorder);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QString& name : kEditActions)
        spies.push_back(std::make_unique<QSignalSpy>(Action(name), &QAction::triggered));

    QTest::keySequence(widget, keys);

    for (const auto& spy : spies)
        QCOMPARE(spy->size(), 0);
    // Exactly one key must arrive. None would mean that a shortcut had taken it, although no
    // action was triggered.
    QCOMPARE(recorder.keys.size(), std::size_t(1));
    QCOMPARE(QKeySequence(recorder.keys.front()), keys);
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral("mov r0, r1"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
}

void TestMainWindow::returnPressesFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("before");  // the control Tab moves on from
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Each button is listed with the stop before it in the Tab order. For bAbout that is
    // RadioButton1, the radio button selected in a new window.
    const QList<std::pair<const char*, const char*>> buttons = {
        {"Convert", "Output"}, {"bClear", "Convert"}, {"bCopy", "bClear"}, {"bAbout", "RadioButton1"}};
    for (const auto& [button, before] : buttons) {
        QTest::addRow("%s, Return", button) << button << before << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The Enter key of the number pad has its own key code and modifier, so it is tested apart
        // from Return.
        QTest::addRow("%s, Enter", button) << button << before << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

void TestMainWindow::returnPressesFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    auto* push = Child<QPushButton>(button);
    FocusAndWait(Child<QWidget>(before));
    // The button gets the focus by Tab, as it would for a user, and not by a direct call.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), push);

    QSignalSpy clicked(push, &QAbstractButton::clicked);
    // About opens its window modally; it is closed as soon as it shows.
    QTimer closeAbout;
    closeAbout.setInterval(10);
    connect(&closeAbout, &QTimer::timeout, this, [] {
        if (QWidget* shown = QApplication::activeModalWidget())
            shown->close();
    });
    closeAbout.start();
    QTest::keyClick(push, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(clicked.size(), 1);
    closeAbout.stop();
    // A compile started by Return runs to its end here.
    QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>("Convert")->isEnabled(), 30000);
    // Counted again after the compile has ended, so a second click that comes late is noticed as
    // well.
    QCOMPARE(clicked.size(), 1);
}

void TestMainWindow::returnElsewherePressesNoButton_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");  // Input's text afterwards

    QTest::newRow("Input: a new line") << "Input" << "mov r0, r1\n";
    QTest::newRow("Output") << "Output" << "mov r0, r1";
    QTest::newRow("Errors") << "Errors" << "mov r0, r1";
    QTest::newRow("a radio button") << "RadioButton1" << "mov r0, r1";
}

void TestMainWindow::returnElsewherePressesNoButton()
{
    QFETCH(QString, control);
    QFETCH(QString, text);

    Box("Input")->setPlainText(QStringLiteral("mov r0, r1"));
    // setPlainText leaves the cursor at the start, where new lines would go in front of the text
    // instead of after it.
    Box("Input")->moveCursor(QTextCursor::End);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* button : {"Convert", "bClear", "bCopy", "bAbout"})
        spies.push_back(std::make_unique<QSignalSpy>(Child<QPushButton>(button), &QAbstractButton::clicked));
    auto* widget = Child<QWidget>(control);
    FocusAndWait(widget);
    QTest::keyClick(widget, Qt::Key_Return);
    QTest::keyClick(widget, Qt::Key_Enter, Qt::KeypadModifier);
    // The row holds the text after Return. The Enter key that follows adds another line, so Input
    // must end with two line feeds.
    if (control == u"Input")
        text += u'\n';
    QCOMPARE(Box("Input")->toPlainText(), text);
    for (const auto& spy : spies)
        QCOMPARE(spy->size(), 0);
    // The keys must not move the focus either.
    QCOMPARE(QApplication::focusWidget(), widget);
}

void TestMainWindow::menuOpensOverBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("byKey");

    for (const char* box : {"Input", "Output", "Errors"}) {
        QTest::addRow("%s right click", box) << box << false;
        QTest::addRow("%s menu key", box) << box << true;
    }
}

void TestMainWindow::menuOpensOverBoxes()
{
    QFETCH(QString, box);
    QFETCH(bool, byKey);

    QPlainTextEdit* edit = Box(box);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    m_form->SetOutputText(QStringLiteral("listing"));
    m_form->ApplyLines({QStringLiteral("message")}, false);
    // The focus starts on a button, so a right click also has to move it to the box. That matters
    // because the edit actions work on the focused box.
    FocusAndWait(Child<QWidget>("bClear"));
    auto* menu = Child<QMenu>("PopupMenu1");
    const QPoint at(10, 10);
    if (byKey) {
        FocusAndWait(edit);
        // A keyboard context menu event is built by hand and sent to the viewport, with the
        // position both in its own and in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, edit->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit->viewport(), &event);
    } else {
        // Through the window, as the platform delivers it: only that way does
        // a right click become a context menu event.
        QTest::mouseClick(m_form->windowHandle(), Qt::RightButton, {}, edit->viewport()->mapTo(m_form.get(), at));
    }
    QTRY_VERIFY(menu->isVisible());
    // Asks the window for its focus widget, which remains known while the popup menu is open.
    QCOMPARE(m_form->focusWidget(), edit);
    // The read-only boxes offer Copy and Select All only, and here there is
    // nothing selected yet.
    const bool writable = box == u"Input";
    // Input is the one box left empty here, so Select All has nothing to select there, while
    // Output and Errors were both given text.
    QCOMPARE(Action("w1")->isEnabled(), box != u"Input");
    QCOMPARE(Action("Copy2")->isEnabled(), false);
    QCOMPARE(Action("Paste1")->isEnabled(), writable);
    menu->close();
    // Waits until the menu has gone, so that an open popup does not take the input of the next
    // row.
    QTRY_VERIFY(!menu->isVisible());
}

void TestMainWindow::menuCopyTakesSelectionButtonTakesAll()
{
    m_form->SetOutputText(QStringLiteral("023FE074 012FFF11\r\nE0000000 00000000\r\n023FE074 E3520003"));
    QPlainTextEdit* output = Box("Output");
    FocusAndWait(output);
    // Block 1 is the second line. The cursor starts at its beginning and keeps the anchor while
    // moving to its end, so exactly that line is selected.
    QTextCursor cursor(output->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    output->setTextCursor(cursor);

    QTRY_VERIFY(Action("Copy2")->isEnabled());
    Action("Copy2")->trigger();
    // Without the line break, since the selection ends before it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("E0000000 00000000"));

    QTest::mouseClick(Child<QPushButton>("bCopy"), Qt::LeftButton);
    // The button takes no notice of the selection and gives the text as it was set, with its CR LF
    // line ends.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("023FE074 012FFF11\r\nE0000000 00000000\r\n023FE074 E3520003"));
    QVERIFY(m_boxes.empty());
}

void TestMainWindow::clear()
{
    QPlainTextEdit* input = Box("Input");
    // Output, Errors and the style get values of their own, so the test can show that Clear
    // touches none of them.
    m_form->SetOutputText(QStringLiteral("C2000000 00000000"));
    m_form->ApplyLines({QStringLiteral("src.s: Assembler messages:")}, false);
    QTest::mouseClick(Child<QRadioButton>("mCode"), Qt::LeftButton);

    // On an empty Input, Clear changes nothing.
    QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);
    QCOMPARE(input->toPlainText(), QString());

    FocusAndWait(input);
    QTest::keyClicks(input, QStringLiteral("ldr r0, =0x02000000"));
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, QStringLiteral("bx lr"));
    // Confirms that there is an undo history before Clear, so that keeping it means something.
    QVERIFY(input->document()->isUndoAvailable());

    QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);
    QCOMPARE(input->toPlainText(), QString());
    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("C2000000 00000000"));
    QCOMPARE(m_form->LinesText(), QStringLiteral("src.s: Assembler messages:"));
    QVERIFY(Child<QRadioButton>("mCode")->isChecked());

    // Ctrl+Z brings the text back whole, in one step; the other boxes and
    // the style stay as they are.
    FocusAndWait(input);
    QTRY_VERIFY(Action("EditUndo1")->isEnabled());
    // The line break typed with Return comes back as well, so both lines must return in one step.
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(input->toPlainText(), QStringLiteral("ldr r0, =0x02000000\nbx lr"));
    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("C2000000 00000000"));
    QVERIFY(Child<QRadioButton>("mCode")->isChecked());
    QVERIFY(m_boxes.empty());
}

void TestMainWindow::copy_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("selectPart");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("listing")
        << "023FE074 012FFF11\r\nE0000000 00000004\r\nE3A00001 00000000\r\n023FE074 E3520003" << false
        << "023FE074 012FFF11\r\nE0000000 00000004\r\nE3A00001 00000000\r\n023FE074 E3520003";
    QTest::newRow("selection does not matter") << "C2000000 00000004\r\nE3A00001 00000000" << true
                                               << "C2000000 00000004\r\nE3A00001 00000000";
    QTest::newRow("one line") << "C2000000 00000000" << false << "C2000000 00000000";
    // With an empty Output the button still replaces what the clipboard held, here by an empty
    // text.
    QTest::newRow("empty Output") << "" << false << "";
    QTest::newRow("empty lines kept") << "a\r\n\r\nb\r\n" << false << "a\r\n\r\nb\r\n";
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("\u00e9\u00a0x") << false << QString::fromUtf8("\u00e9\u00a0x");
}

void TestMainWindow::copy()
{
    QFETCH(QString, output);
    QFETCH(bool, selectPart);
    QFETCH(QString, clipboard);

    // Different text is placed first. Otherwise a button that did nothing could pass in a row
    // where the clipboard happened to match.
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    m_form->SetOutputText(output);
    if (selectPart) {
        QTextCursor cursor = Box("Output")->textCursor();
        // Selects the three characters at positions 2 to 4, the end position 5 being exclusive.
        cursor.setPosition(2);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        Box("Output")->setTextCursor(cursor);
    }
    QTest::mouseClick(Child<QPushButton>("bCopy"), Qt::LeftButton);

    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    QVERIFY(held);
    QVERIFY(held->hasText());
    QCOMPARE(held->text(), clipboard);
    // Only plain text is offered, so a program that prefers rich text cannot paste a styled
    // version.
    QVERIFY(!held->hasHtml());
    QVERIFY(m_boxes.empty());
}

// Simulates the loss of the clipboard and expects one message box, recorded in m_boxes, with the
// window as its owner. A second copy without the interference must then work and add no box.
void TestMainWindow::copyFailureGoesToStandardErrorBox()
{
    // Another program takes the clipboard the moment Vendrel has set it.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString other = QStringLiteral("another program's text");
    // Runs from the signal that setting the clipboard sends. The comparison stops a loop, since
    // setText sends the same signal again.
    const auto grab = connect(clipboard, &QClipboard::dataChanged, this, [clipboard, other] {
        if (clipboard->text() != other)
            clipboard->setText(other);
    });
    m_form->SetOutputText(QStringLiteral("C2000000 00000000"));
    QTest::mouseClick(Child<QPushButton>("bCopy"), Qt::LeftButton);
    // Disconnected before the second copy, or that one would fail in the same way.
    disconnect(grab);

    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].caption, QStringLiteral("Vendrel"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("Cannot open clipboard."));
    QCOMPARE(m_boxes[0].owner, m_form.get());
    // The program goes on, and the window is as it was.
    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("C2000000 00000000"));
    QTest::mouseClick(Child<QPushButton>("bCopy"), Qt::LeftButton);
    QCOMPARE(clipboard->text(), QStringLiteral("C2000000 00000000"));
    QCOMPARE(m_boxes.size(), std::size_t(1));
}

void TestMainWindow::aboutIsModalAndGoesAfterClosing()
{
    QPlainTextEdit* input = Box("Input");
    auto* clear = Child<QPushButton>("bClear");
    // A click on Clear the way the window system delivers it, so that modality applies.
    auto clickClearThroughWindow = [this, clear] {
        // Sent to the native window at the centre of the button. A click sent straight to the
        // widget would go round the modal blocking and prove nothing.
        QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, clear->geometry().center());
    };

    // Twice: the About window is made anew for every showing.
    for (int showing = 0; showing < 2; ++showing) {
        input->setPlainText(QStringLiteral("keep me"));
        // Becomes null when the widget is destroyed, so it serves both to mark the window as seen
        // and to show later that it is gone.
        QPointer<QWidget> about;
        // The results are only recorded inside the timer callback and checked afterwards, because
        // a failing QVERIFY there would leave the callback but not the test.
        bool isAbout = false, ownedByMain = false, modal = false;
        QString inputWhileOpen;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            // The timer keeps firing while the window fades out. After the first sighting it does
            // nothing more, so Clear is clicked and the window closed once only.
            if (shown == nullptr || about)
                return;
            about = shown;
            isAbout = shown->inherits("TForm2");
            ownedByMain = shown->parentWidget() == m_form.get();
            modal = shown->isModal();
            clickClearThroughWindow();
            // Read right after the click, while the window is still open. If Clear had been
            // reached, the text would be empty by now.
            inputWhileOpen = input->toPlainText();
            shown->close();  // starts its fade out; it closes when that has ended
        });
        poll.start();
        QTest::mouseClick(Child<QPushButton>("bAbout"), Qt::LeftButton);  // returns once it has closed
        poll.stop();

        QVERIFY(isAbout);
        QVERIFY(ownedByMain);
        QVERIFY(modal);
        QCOMPARE(inputWhileOpen, QStringLiteral("keep me"));  // the main window took no input
        QVERIFY(about.isNull());                              // destroyed once closed
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
    // With the About window gone, the same click reaches Clear again.
    clickClearThroughWindow();
    QCOMPARE(input->toPlainText(), QString());
    QVERIFY(m_boxes.empty());
}

void TestMainWindow::errorLines_data()
{
    // Batches as "replacesLast|line|line...", applied in order.
    QTest::addColumn<QStringList>("batches");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("one batch") << QStringList{"0|a|b"} << "a\nb" << 2;
    QTest::newRow("two batches") << QStringList{"0|a", "0|b|c"} << "a\nb\nc" << 3;
    QTest::newRow("partial line completed") << QStringList{"0|ab", "1|abc|d"} << "abc\nd" << 2;
    QTest::newRow("partial line grows twice") << QStringList{"0|x|a", "1|ab", "1|abc"} << "x\nabc" << 2;
    QTest::newRow("first line empty") << QStringList{"0|", "0|x"} << "\nx" << 2;
    // After the first field two empty strings remain, hence two empty lines, whose text is a
    // single line feed.
    QTest::newRow("only empty lines") << QStringList{"0||"} << "\n" << 2;
    QTest::newRow("replacesLast into an empty box") << QStringList{"1|x"} << "x" << 1;
    // "0" and "1" on their own leave no lines to apply. Even with the flag set, the last line must
    // stay.
    QTest::newRow("empty batch changes nothing") << QStringList{"0|a", "0", "1"} << "a" << 1;
    QTest::newRow("cleared between") << QStringList{"0|old|lines", "clear", "0|new"} << "new" << 1;
    QTest::newRow("cleared, then a partial") << QStringList{"0|old", "clear", "1|new"} << "new" << 1;
    QTest::newRow("the word Error is kept as is") << QStringList{"0|src.s:7: Error: x"} << "src.s:7: Error: x" << 1;
    // 19 numbered lines and the message make 20, which puts the message on the 20th line, in the
    // second block of 16.
    QTest::newRow("Error in the second block")
        << QStringList{"0|" + NumberedLines(0, 19, u'|') + "|src.s:9: Error: x"}
        << NumberedLines(0, 19, u'\n') + "\nsrc.s:9: Error: x" << 20;
    QTest::newRow("error in lower case") << QStringList{"0|an error|ERROR"} << "an error\nERROR" << 2;

    // Lines around the 16th and 17th, where the lines go on in a new block.
    const auto lines = [](int first, int count) { return NumberedLines(first, count, u'|'); };
    // The same numbers joined by line feeds: what the box must hold after the batches, however
    // they were divided.
    const auto text = [](int count) { return NumberedLines(0, count, u'\n'); };
    QTest::newRow("15 lines, then 1") << QStringList{"0|" + lines(0, 15), "0|" + lines(15, 1)} << text(16) << 16;
    QTest::newRow("16 lines, then 1") << QStringList{"0|" + lines(0, 16), "0|" + lines(16, 1)} << text(17) << 17;
    QTest::newRow("15 lines, then 2") << QStringList{"0|" + lines(0, 15), "0|" + lines(15, 2)} << text(17) << 17;
    QTest::newRow("17 lines in one batch") << QStringList{"0|" + lines(0, 17)} << text(17) << 17;
    QTest::newRow("40 lines in batches of 7")
        << QStringList{"0|" + lines(0, 7),   "0|" + lines(7, 7),   "0|" + lines(14, 7),
                       "0|" + lines(21, 7),  "0|" + lines(28, 7),  "0|" + lines(35, 5)}
        << text(40) << 40;
    // 15 complete lines and the beginning "l1" are shown first. The next batch replaces that 16th
    // line by "l15", so the count stays 16.
    QTest::newRow("partial 16th line completed")
        << QStringList{"0|" + lines(0, 15) + "|l1", "1|l15"} << text(16) << 16;
    // The beginning is replaced twice, "l" by "l1" and then by "l16", while it is the only line of
    // its block. The last batch also adds "l17" behind it, which gives 18 lines.
    QTest::newRow("partial 17th line completed, the first of a block")
        << QStringList{"0|" + lines(0, 16) + "|l", "1|l1", "1|l16|l17"} << text(18) << 18;
    QTest::newRow("partial 18th line completed, inside a block")
        << QStringList{"0|" + lines(0, 17) + "|l", "1|l17|l18"} << text(19) << 19;
    QTest::newRow("partial 16th line completed by lines into the next block")
        << QStringList{"0|" + lines(0, 15) + "|l", "1|" + lines(15, 3)} << text(18) << 18;

    // A break within a line shows as a mark in that line; replacing the line
    // replaces all of it.
    const QString lineSeparator(QChar::LineSeparator);
    const QString paragraphSeparator(QChar::ParagraphSeparator);
    // The mark shown in place of a break inside a line. It keeps one given line as one shown line,
    // so the line counts stay right.
    const QString replacement(QChar::ReplacementCharacter);
    QTest::newRow("line separator within a line")
        << QStringList{"0|a|b" + lineSeparator + "c|d"} << "a\nb" + replacement + "c\nd" << 3;
    QTest::newRow("paragraph separator within a line")
        << QStringList{"0|a|b" + paragraphSeparator + "c|d"} << "a\nb" + replacement + "c\nd" << 3;
    QTest::newRow("carriage return within a line") << QStringList{"0|a\rb"} << "a" + replacement + "b" << 1;
    QTest::newRow("partial line with a paragraph separator replaced")
        << QStringList{"0|a|b" + paragraphSeparator + "c", "1|bc"} << "a\nbc" << 2;
    QTest::newRow("partial line with a line separator replaced")
        << QStringList{"0|a|b" + lineSeparator + "c", "1|b" + lineSeparator + "cd|e"}
        << "a\nb" + replacement + "cd\ne" << 3;
    QTest::newRow("separators within the 16th and 17th lines")
        << QStringList{"0|" + lines(0, 15) + "|x" + lineSeparator + "y|z" + paragraphSeparator}
        << text(15) + "\nx" + replacement + "y\nz" + replacement << 17;
}

void TestMainWindow::errorLines()
{
    QFETCH(QStringList, batches);
    QFETCH(QString, text);
    QFETCH(int, lines);

    // Lines from an earlier run are put in and cleared first, so any that were left behind would
    // show up in every row.
    m_form->ApplyLines({QStringLiteral("from before")}, false);
    m_form->ClearLines();
    QCOMPARE(m_form->LinesText(), QString());
    for (const QString& batch : batches) {
        if (batch == u"clear") {
            m_form->ClearLines();
            continue;
        }
        QStringList parts = batch.split(u'|');
        // Takes the flag off the list, so that only the lines are passed on. A batch of just the
        // flag passes an empty list.
        const bool replacesLast = parts.takeFirst() == u"1";
        m_form->ApplyLines(parts, replacesLast);
    }
    QCOMPARE(m_form->LinesText(), text);
    // What the error check asks, answered from the box's lines as from its text.
    for (const QString& word : {QStringLiteral("Error"), QStringLiteral("l19"), QStringLiteral("l0")})
        QVERIFY2(m_form->LinesContain(word) == text.contains(word, Qt::CaseSensitive), qPrintable(word));
    // The form is its own line sink: ErrorLines must return the same object, seen as its base
    // class.
    QCOMPARE(&m_form->ErrorLines(), static_cast<TLineSink*>(m_form.get()));
    QPlainTextEdit* errors = Box("Errors");
    QCOMPARE(errors->toPlainText(), text);
    QCOMPARE(ShownLines(*errors).size(), lines);

    // Sixteen lines to a block, each but the last ended by a line separator.
    const QStringList expected = text.split(u'\n');
    // Division rounded up: 16 lines give (16 + 15) / 16 = 1 block, and 17 lines give 32 / 16 = 2.
    QCOMPARE(errors->blockCount(), (lines + 15) / 16);
    for (int line = 0; line < lines; ++line) {
        const QStringList ofBlock = errors->document()->findBlockByNumber(line / 16).text().split(QChar::LineSeparator);
        QCOMPARE(ofBlock.size(), std::min(16, lines - line / 16 * 16));
        QCOMPARE(ofBlock.at(line % 16), expected.at(line));
    }
}

void TestMainWindow::errorsFollowNewestLine()
{
    QPlainTextEdit* errors = Box("Errors");
    // 20 batches of 10 give the numbers 0 to 199, and the position is checked after each batch,
    // not only at the end.
    for (int batch = 0; batch < 20; ++batch) {
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines << QStringLiteral("src.s:%1: Warning: w").arg(batch * 10 + i);
        m_form->ApplyLines(lines, false);
        // Ten lines are already more than the box can show. With a maximum of 0, the comparison
        // below would hold without any scrolling.
        QVERIFY(errors->verticalScrollBar()->maximum() > 0);
        QCOMPARE(errors->verticalScrollBar()->value(), errors->verticalScrollBar()->maximum());
    }
    // The last line is the one in view at the bottom of the box.
    const QPoint bottom(5, errors->viewport()->height() - 3);
    // Finds the shown line under a point although its block holds up to 16. It joins what stands
    // before the cursor, back to the nearest separator, with what stands after it, up to the next
    // one.
    const auto lineAt = [errors](const QPoint& at) {
        const QTextCursor under = errors->cursorForPosition(at);
        return under.block().text().left(under.positionInBlock()).section(QChar::LineSeparator, -1)
               + under.block().text().mid(under.positionInBlock()).section(QChar::LineSeparator, 0, 0);
    };
    QTRY_COMPARE(lineAt(bottom), QStringLiteral("src.s:199: Warning: w"));
    // A partial line that is then completed stays in view as well.
    m_form->ApplyLines({QStringLiteral("par")}, false);
    // The flag is true, so this text takes the place of "par" and does not become a line of its
    // own.
    m_form->ApplyLines({QStringLiteral("partial, now whole")}, true);
    QTRY_COMPARE(lineAt(bottom), QStringLiteral("partial, now whole"));
}

void TestMainWindow::errorsScrollOverTheirLines()
{
    // A box of the same size holding the same lines one to a block: the
    // scroll bar of Errors has its range, and its middle shows the same line.
    QPlainTextEdit* errors = Box("Errors");
    // Gets the same font, wrapping, frame, scroll bars and size as Errors, so that the way lines
    // are put into blocks is the one difference left.
    QPlainTextEdit reference;
    reference.setFont(errors->font());
    reference.setLineWrapMode(errors->lineWrapMode());
    reference.setFrameStyle(errors->frameStyle());
    reference.setVerticalScrollBarPolicy(errors->verticalScrollBarPolicy());
    reference.setHorizontalScrollBarPolicy(errors->horizontalScrollBarPolicy());
    reference.resize(errors->size());
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    // With viewports of different size the lines could wrap differently, and the ranges would not
    // be comparable.
    QCOMPARE(reference.viewport()->size(), errors->viewport()->size());

    QStringList lines;
    // 10001 = 625 * 16 + 1, so the last block of Errors holds a single line.
    for (int i = 0; i < 10001; ++i)
        lines << QStringLiteral("src.s:%1: Warning: w").arg(i);
    // Eleven batches, the last with one line, so most of them begin inside a block that is already
    // partly filled.
    for (qsizetype i = 0; i < lines.size(); i += 1000)
        m_form->ApplyLines(lines.mid(i, 1000), false);
    reference.setPlainText(lines.join(u'\n'));
    reference.verticalScrollBar()->setValue(reference.verticalScrollBar()->maximum());
    QCOMPARE(errors->verticalScrollBar()->maximum(), reference.verticalScrollBar()->maximum());
    QCOMPARE(errors->verticalScrollBar()->value(), errors->verticalScrollBar()->maximum());

    const int middle = reference.verticalScrollBar()->maximum() / 2;
    errors->verticalScrollBar()->setValue(middle);
    reference.verticalScrollBar()->setValue(middle);
    const QTextCursor shown = errors->cursorForPosition(QPoint(2, 2));
    // Turns a cursor in Errors into a line number: full blocks before it times 16, plus the
    // separators before it in its own block. Block 3 with 5 separators gives 53. In the reference
    // box the block number is the line number.
    QCOMPARE(shown.block().text().left(shown.positionInBlock()).count(QChar::LineSeparator)
                 + shown.blockNumber() * 16,
             reference.cursorForPosition(QPoint(2, 2)).blockNumber());
    // Checked again after the jump to the middle, since laying out other blocks must not change
    // the range.
    QCOMPARE(errors->verticalScrollBar()->maximum(), reference.verticalScrollBar()->maximum());
}

void TestMainWindow::jumpToError_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<int>("clickedLine");  // 0-based line of Errors
    QTest::addColumn<bool>("rightOfText"); // clicked in the blank right of the line's text
    QTest::addColumn<int>("jumpsTo");      // 1-based line of Input; 0: no jump

    const QString source = QStringLiteral("mov r0, r1\nfoo r2\nbx lr");
    const QStringList messages = {
        "src.s: Assembler messages:",
        "src.s:8: Error: bad instruction `foo r2'",
        "src.s:7: Warning: something",
        "src.s:9: Error: x",
        "src.s:10: Error: on the .pool line",
        "src.s:6: Error: on the head",
    };
    QTest::newRow("error on the second line") << source << messages << 1 << false << 2;
    QTest::newRow("warning on the first line") << source << messages << 2 << false << 1;
    QTest::newRow("last line of Input") << source << messages << 3 << false << 3;
    QTest::newRow("header line") << source << messages << 0 << false << 0;
    QTest::newRow("beyond Input") << source << messages << 4 << false << 0;
    QTest::newRow("inside the head") << source << messages << 5 << false << 0;
    QTest::newRow("right of the text") << source << messages << 1 << true << 2;

    // Further down, where Errors' lines share blocks: the line under the
    // mouse counts, not its neighbours.
    const QStringList after14 = QStringList(14, "src.s:7: Warning: w") + messages;
    QTest::newRow("16th line, the last of a block") << source << after14 << 15 << false << 2;
    QTest::newRow("16th line, right of the text") << source << after14 << 15 << true << 2;
    QTest::newRow("17th line, the first of a block") << source << after14 << 16 << false << 1;
    QTest::newRow("17th line, right of the text") << source << after14 << 16 << true << 1;
    // With 18 warnings in front there are 24 lines, and the messages from the 19th on all lie
    // inside the second block.
    const QStringList after18 = QStringList(18, "src.s:7: Warning: w") + messages;
    QTest::newRow("20th line") << source << after18 << 19 << false << 2;
    QTest::newRow("20th line, right of the text") << source << after18 << 19 << true << 2;
    QTest::newRow("21st line") << source << after18 << 20 << false << 1;
    QTest::newRow("22nd line, right of the text") << source << after18 << 21 << true << 3;
    QTest::newRow("24th line, the last, no line of Input") << source << after18 << 23 << false << 0;
}

void TestMainWindow::jumpToError()
{
    QFETCH(QString, input);
    QFETCH(QStringList, errors);
    QFETCH(int, clickedLine);
    QFETCH(bool, rightOfText);
    QFETCH(int, jumpsTo);

    QPlainTextEdit* source = Box("Input");
    QPlainTextEdit* errorBox = Box("Errors");
    source->setPlainText(input);
    m_form->ApplyLines(errors, false);
    // The box follows its newest line, so it is scrolled back to the top before positions are
    // worked out.
    errorBox->verticalScrollBar()->setValue(0);
    FocusAndWait(Child<QWidget>("bCopy"));

    // Finds the start of a shown line even inside a block. The number of a line is not the number
    // of its block here.
    const QTextCursor lineStart = ShownLineStart(*errorBox, clickedLine);
    QVERIFY(!lineStart.isNull());
    errorBox->setTextCursor(lineStart);
    errorBox->ensureCursorVisible();
    // Four pixels right of the start of the line and halfway down it, so the point lies on the
    // text and not on its edge.
    QPoint at = errorBox->cursorRect(lineStart).center() + QPoint(4, 0);
    if (rightOfText) {
        at.setX(errorBox->viewport()->width() - 5);
        QTextCursor lineEnd = lineStart;
        lineEnd.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor,
                             int(errors.at(clickedLine).size()));
        // Makes sure that the point really is in the blank area. A longer message could reach
        // under it and turn this into an ordinary click on text.
        QVERIFY(errorBox->cursorRect(lineEnd).right() < at.x());
    }
    QCOMPARE(errorBox->cursorForPosition(at).blockNumber(), lineStart.blockNumber());
    QTest::mouseDClick(errorBox->viewport(), Qt::LeftButton, {}, at);

    // Neither box may be changed by the double click; the jump moves only the focus and the
    // selection.
    QCOMPARE(source->toPlainText(), input);
    QCOMPARE(errorBox->toPlainText(), errors.join(u'\n'));
    if (jumpsTo == 0) {
        QCOMPARE(QApplication::focusWidget(), errorBox);  // the click's own focus, nothing more
        QVERIFY(!source->textCursor().hasSelection());
        return;
    }
    QTRY_COMPARE(QApplication::focusWidget(), source);
    const QTextCursor cursor = source->textCursor();
    QCOMPARE(cursor.blockNumber(), jumpsTo - 1);
    // The whole line is selected, without its line break.
    QCOMPARE(cursor.selectedText(), input.split(u'\n').at(jumpsTo - 1));
}

void TestMainWindow::noJumpBelowTheLastLine_data()
{
    // The last line names a line of Input; the click is in the blank below it.
    QTest::addColumn<int>("lineCount");
    QTest::newRow("one line") << 1;
    QTest::newRow("three lines") << 3;
}

void TestMainWindow::noJumpBelowTheLastLine()
{
    QFETCH(int, lineCount);

    QPlainTextEdit* source = Box("Input");
    QPlainTextEdit* errorBox = Box("Errors");
    source->setPlainText(QStringLiteral("mov r0, r1\nfoo r2\nbx lr"));
    m_form->ApplyLines(QStringList(lineCount, QStringLiteral("src.s:8: Error: bad instruction `foo r2'")), false);
    errorBox->verticalScrollBar()->setValue(0);
    FocusAndWait(Child<QWidget>("bCopy"));

    // The same point on the last line jumps (the box has room below it).
    const QRect last = errorBox->cursorRect(ShownLineStart(*errorBox, lineCount - 1));
    // One line height below the bottom of the last line, at the same x as the click that follows,
    // so that only the height differs.
    const QPoint below(last.center().x() + 4, last.bottom() + last.height());
    // A point outside the viewport would make the test pass without testing anything.
    QVERIFY(below.y() < errorBox->viewport()->height());
    QTest::mouseDClick(errorBox->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(QApplication::focusWidget(), errorBox);
    QVERIFY(!source->textCursor().hasSelection());

    // The counterpart on the last line itself shows that the setup allows a jump, so the missing
    // one above is due to the position.
    QTest::mouseDClick(errorBox->viewport(), Qt::LeftButton, {}, last.center() + QPoint(4, 0));
    QTRY_COMPARE(QApplication::focusWidget(), source);
    QCOMPARE(source->textCursor().selectedText(), QStringLiteral("foo r2"));
}

void TestMainWindow::copyErrorLines_data()
{
    QTest::addColumn<int>("firstLine");  // 0-based lines of Errors, from the start of the first
    QTest::addColumn<int>("lastLine");   // to the end of the last; -1: Select All
    QTest::addColumn<QString>("action"); // the edit action that copies

    QTest::newRow("across a block's end, Edit menu") << 14 << 18 << "EditCopy1";
    QTest::newRow("across a block's end, popup menu") << 14 << 18 << "Copy2";
    QTest::newRow("within a block") << 17 << 19 << "EditCopy1";
    QTest::newRow("one line in the middle of a block") << 19 << 19 << "EditCopy1";
    QTest::newRow("across two block ends") << 3 << 36 << "EditCopy1";
    QTest::newRow("Select All") << 0 << -1 << "EditCopy1";
}

void TestMainWindow::copyErrorLines()
{
    QFETCH(int, firstLine);
    QFETCH(int, lastLine);
    QFETCH(QString, action);

    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("src.s:%1: Warning: w%1").arg(i);
    m_form->ApplyLines(lines.mid(0, 25), false);
    m_form->ApplyLines(lines.mid(25), false);
    QPlainTextEdit* errors = Box("Errors");
    FocusAndWait(errors);
    if (lastLine < 0) {
        QTRY_VERIFY(Action("EditSelectAll1")->isEnabled());
        Action("EditSelectAll1")->trigger();
        // Select All reaches the last line, so -1 is replaced by index 39 and the comparison below
        // works for every row.
        lastLine = int(lines.size()) - 1;
    } else {
        QTextCursor selection = ShownLineStart(*errors, firstLine);
        const QTextCursor last = ShownLineStart(*errors, lastLine);
        // The start of the last line plus its length, so the selection stops before the break that
        // follows.
        selection.setPosition(last.position() + int(lines.at(lastLine).size()), QTextCursor::KeepAnchor);
        errors->setTextCursor(selection);
    }

    // Emptied so that text already there cannot be taken for the result of the action.
    QGuiApplication::clipboard()->clear();
    QTRY_VERIFY(Action(action)->isEnabled());
    Action(action)->trigger();
    // Lines inside a block are divided by line separators, lines of different blocks by the
    // block's end. In the copied text both must be plain line feeds.
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.mid(firstLine, lastLine - firstLine + 1).join(u'\n'));
    QVERIFY(m_boxes.empty());
}

void TestMainWindow::sourceTextIsExact()
{
    QPlainTextEdit* input = Box("Input");
    FocusAndWait(input);
    QTest::keyClicks(input, QStringLiteral("a"));
    // In a plain text box Shift+Return normally puts a line separator inside the block. Here it
    // has to start a new block, or the count below would be 2 instead of 3.
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, QStringLiteral("b"));
    QTest::keyClick(input, Qt::Key_Return);
    // A no-break space is easily lost, because Qt's toPlainText turns it into an ordinary space.
    // SourceText and the Copy button must both return it unchanged.
    QTest::keyClicks(input, QString::fromUtf8("c\u00a0d"));
    // Shift+Return starts a line of its own, and no-break spaces stay.
    QCOMPARE(m_form->SourceText(), QString::fromUtf8("a\nb\nc\u00a0d"));
    QCOMPARE(input->blockCount(), 3);

    m_form->SetOutputText(QString::fromUtf8("x\u00a0y"));
    QTest::mouseClick(Child<QPushButton>("bCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("x\u00a0y"));
}

VENDREL_GUI_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
