// Every view belongs to the code in front of it: another style redoes the
// findings of the kept compile with its listing, a pasted code leaves no
// listing of other code behind, the selected style is the tab stop whatever
// selected it, and the messages stay readable (Errors from its first line,
// tooltips of a readable width, the window's font in its menu and boxes).
// Real compiles through the window.
#include "GuiTestBase.h"
#include "TestToolResources.h"
#include "app/MainForm.h"
#include "app/MessageBox.h"
#include "pipeline/CompilePipeline.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

constexpr int kCompileTimeoutMs = 120000;

const QString kR4Finding = QStringLiteral("src.s:7: warning: r4 is written here but not saved");
const QString kThumbFinding = QStringLiteral("src.s:8: warning: the code starts in Thumb state");

}  // namespace

class TestWindowViews : public TGuiTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void styleChangeRedoesFindings_data();
    void styleChangeRedoesFindings();
    void sameFindingsLeaveEditedMarksAlone();
    void pasteLeavesNoForeignListing();
    void selectedStyleIsTabStopAfterPaste_data();
    void selectedStyleIsTabStopAfterPaste();
    void errorsShowTheirFirstLines();
    void markTooltipWraps();
    void menuAndBoxesUseWindowFont();

private:
    template <typename T>
    T* Child(const QString& name) const
    {
        return m_form->findChild<T*>(name);
    }
    QPlainTextEdit* Input() const { return Child<QPlainTextEdit>(QStringLiteral("Input")); }
    QPlainTextEdit* Output() const { return Child<QPlainTextEdit>(QStringLiteral("Output")); }
    QPlainTextEdit* Errors() const { return Child<QPlainTextEdit>(QStringLiteral("Errors")); }
    QPushButton* Convert() const { return Child<QPushButton>(QStringLiteral("Convert")); }
    bool CompileAndWait();
    int MarkedLineCount() const;
    // Errors holds this one finding, or nothing when it is empty.
    bool IsOnlyFinding(const QString& start) const
    {
        const QString lines = m_form->LinesText();
        return start.isEmpty() ? lines.isEmpty() : lines.startsWith(start) && !lines.contains(u'\n');
    }
    void PasteListing(const QString& listing);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    std::unique_ptr<TForm1> m_form;
};

void TestWindowViews::init()
{
    CaptureMessageBoxes();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_form = std::make_unique<TForm1>();
    QVERIFY(ShowActive(*m_form));
}

void TestWindowViews::cleanup()
{
    m_form.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
    ReleaseMessageBoxes();
}

bool TestWindowViews::CompileAndWait()
{
    QTest::mouseClick(Convert(), Qt::LeftButton);
    return WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs);
}

int TestWindowViews::MarkedLineCount() const
{
    QCoreApplication::sendPostedEvents();
    return int(Input()->extraSelections().size());
}

void TestWindowViews::PasteListing(const QString& listing)
{
    QGuiApplication::clipboard()->setText(listing);
    FocusAndWait(Input());
    QTest::keyClick(Input(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
}

void TestWindowViews::styleChangeRedoesFindings_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("firstStyle");
    QTest::addColumn<QString>("firstFinding");  // empty: none
    QTest::addColumn<QString>("secondStyle");
    QTest::addColumn<QString>("secondFinding");
    QTest::addColumn<QString>("secondHeader");  // how the listing in the second style starts

    QTest::newRow("r4 saved by no one: Nitro Hax only")
        << "mov r4, #1\nbx lr" << "RadioButton1" << "" << "nCode" << kR4Finding << "C2000000 00000008";
    QTest::newRow("r4 back to ARDS") << "mov r4, #1\nbx lr" << "nCode" << kR4Finding << "RadioButton1" << ""
                                     << "023FE074 012FFF11";
    QTest::newRow("Thumb entry for Nitro Hax") << ".thumb\nmov r0, #1\nbx lr" << "ttCode" << kThumbFinding
                                               << "nCode" << "" << "C2000001 00000004";
    QTest::newRow("Thumb entry for Animal Crossing") << ".thumb\nmov r0, #1\nbx lr" << "nCode" << ""
                                                     << "mCode" << kThumbFinding << "023FF090 012FFF11";
}

void TestWindowViews::styleChangeRedoesFindings()
{
    QFETCH(QString, source);
    QFETCH(QString, firstStyle);
    QFETCH(QString, firstFinding);
    QFETCH(QString, secondStyle);
    QFETCH(QString, secondFinding);
    QFETCH(QString, secondHeader);

    QTest::mouseClick(Child<QRadioButton>(firstStyle), Qt::LeftButton);
    Input()->setPlainText(source);
    QVERIFY(CompileAndWait());
    QVERIFY2(IsOnlyFinding(firstFinding), qPrintable(m_form->LinesText()));
    QCOMPARE(MarkedLineCount(), firstFinding.isEmpty() ? 0 : 1);

    // No assembler from here on: what follows comes from the kept compile.
    m_form->Pipeline().SetToolResources(
        std::make_shared<TTestToolResources>(TTestToolResources().Remove("ARMas").Remove("ARMobjcopy")));
    QTest::mouseClick(Child<QRadioButton>(secondStyle), Qt::LeftButton);
    QVERIFY2(Output()->toPlainText().startsWith(secondHeader), qPrintable(Output()->toPlainText()));
    QVERIFY2(IsOnlyFinding(secondFinding), qPrintable(m_form->LinesText()));
    QCOMPARE(MarkedLineCount(), secondFinding.isEmpty() ? 0 : 1);

    // And back: the first style's findings again.
    QTest::mouseClick(Child<QRadioButton>(firstStyle), Qt::LeftButton);
    QVERIFY2(IsOnlyFinding(firstFinding), qPrintable(m_form->LinesText()));
    QCOMPARE(MarkedLineCount(), firstFinding.isEmpty() ? 0 : 1);
    QVERIFY(m_boxes.empty());
}

void TestWindowViews::sameFindingsLeaveEditedMarksAlone()
{
    Input()->setPlainText(QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    const QString findings = m_form->LinesText();
    QVERIFY2(findings.startsWith(QStringLiteral("src.s:7: warning: the code does not end in a return")),
             qPrintable(findings));
    QCOMPARE(MarkedLineCount(), 1);

    // The line is edited; its mark goes.
    FocusAndWait(Input());
    Input()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Input(), QStringLiteral(" @ then bx lr"));
    QCOMPARE(MarkedLineCount(), 0);

    // A style with the same findings: nothing to redo, and no mark comes back.
    QTest::mouseClick(Child<QRadioButton>(QStringLiteral("mCode")), Qt::LeftButton);
    QVERIFY(Output()->toPlainText().startsWith(QStringLiteral("023FF090")));
    QCOMPARE(m_form->LinesText(), findings);
    QCOMPARE(MarkedLineCount(), 0);
}

void TestWindowViews::pasteLeavesNoForeignListing()
{
    Input()->setPlainText(QStringLiteral("mov r0, #1\nbx lr"));
    QVERIFY(CompileAndWait());
    QVERIFY(!Output()->toPlainText().isEmpty());

    // A Nitro Hax listing of other code: the paste selects Nitro Hax, and
    // neither that nor another style lists the code compiled before.
    PasteListing(QStringLiteral("C2000000 00000008\nE3A01002 E12FFF1E"));
    QVERIFY(Child<QRadioButton>(QStringLiteral("nCode"))->isChecked());
    QCOMPARE(Output()->toPlainText(), QString());
    QTest::mouseClick(Child<QRadioButton>(QStringLiteral("mCode")), Qt::LeftButton);
    QCOMPARE(Output()->toPlainText(), QString());

    // The next compile lists the pasted code.
    QVERIFY(CompileAndWait());
    QCOMPARE(Output()->toPlainText(),
             QStringLiteral("023FF090 012FFF11\nE0000000 00000008\nE3A01002 E12FFF1E\n023FF090 E3520003"));
    QVERIFY(m_boxes.empty());
}

void TestWindowViews::selectedStyleIsTabStopAfterPaste_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("stops");  // from Errors on

    QTest::newRow("ARDS") << "023FE074 012FFF11\nE0000000 00000004\nE12FFF1E 00000000\n023FE074 E3520003"
                          << "RadioButton1" << QStringList{"RadioButton1", "bAbout", "Input"};
    QTest::newRow("Nitro Hax") << "C2000000 00000004\nE12FFF1E 00000000" << "nCode"
                               << QStringList{"bAbout", "nCode", "Input"};
    QTest::newRow("Trainer Toolkit") << "088002A4 012FFF11\nE0000000 00000004\nE12FFF1E 00000000\n088002A4 E3520003"
                                     << "ttCode" << QStringList{"ttCode", "bAbout", "Input"};
}

void TestWindowViews::selectedStyleIsTabStopAfterPaste()
{
    QFETCH(QString, listing);
    QFETCH(QString, selected);
    QFETCH(QStringList, stops);

    // The user picked Animal Crossing with the mouse, so it had the focus.
    QTest::mouseClick(Child<QRadioButton>(QStringLiteral("mCode")), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), Child<QRadioButton>(QStringLiteral("mCode")));
    PasteListing(listing);
    QVERIFY(Child<QRadioButton>(selected)->isChecked());

    FocusAndWait(Errors());
    QStringList visited;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, stops);
}

void TestWindowViews::errorsShowTheirFirstLines()
{
    // Far more messages than Errors shows at once.
    QStringList source;
    for (int i = 0; i < 40; ++i)
        source << QStringLiteral("foo%1 r0").arg(i);
    Input()->setPlainText(source.join(u'\n'));
    QVERIFY(CompileAndWait());
    QScrollBar* bar = Errors()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    // The assembler's first error is on screen.
    QCOMPARE(Errors()->cursorForPosition(QPoint(0, 0)).position(), ShownLineStart(*Errors(), 0).position());
    const QStringList lines = ShownLines(*Errors());
    QCOMPARE(lines.at(0), QStringLiteral("src.s: Assembler messages:"));
    QCOMPARE(lines.at(1), QStringLiteral("src.s:7: Error: bad instruction `foo0 r0'"));
    QVERIFY(Errors()->viewport()->rect().contains(Errors()->cursorRect(ShownLineStart(*Errors(), 1))));
}

void TestWindowViews::markTooltipWraps()
{
    QTest::mouseClick(Child<QRadioButton>(QStringLiteral("nCode")), Qt::LeftButton);
    Input()->setPlainText(QStringLiteral("mov r4, #1\nbx lr"));
    QVERIFY(CompileAndWait());
    const QString finding = m_form->LinesText().section(QStringLiteral("warning: "), 1);
    QVERIFY2(finding.size() > 120, qPrintable(finding));

    QCoreApplication::sendPostedEvents();
    const QPoint at = Input()->cursorRect(QTextCursor(Input()->document()->firstBlock())).center() + QPoint(20, 0);
    QHelpEvent event(QEvent::ToolTip, at, Input()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Input()->viewport(), &event);
    QVERIFY(QToolTip::isVisible());

    QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = qobject_cast<QLabel*>(widget);
    QVERIFY(tip);
    // All of the message, over several lines no wider than a page of text.
    QTextDocument shown;
    shown.setHtml(tip->text());
    QCOMPARE(shown.toPlainText().simplified(), QString("warning: " + finding).simplified());
    const QFontMetrics metrics(tip->font());
    QVERIFY2(tip->width() <= 85 * metrics.averageCharWidth(), qPrintable(QString::number(tip->width())));
    QVERIFY(tip->height() >= 2 * metrics.height());
    QToolTip::hideText();
}

void TestWindowViews::menuAndBoxesUseWindowFont()
{
    QCOMPARE(Child<QMenu>(QStringLiteral("PopupMenu1"))->font(), m_form->font());

    // A real box, closed as soon as it shows.
    ReleaseMessageBoxes();
    QFont boxFont;
    QFont labelFont;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxFont = box->font();
            if (const QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                labelFont = label->font();
            box->close();
        }
    });
    closer.start();
    ShowErrorBox(m_form.get(), QStringLiteral("Error"), QStringLiteral("An error has occured"));
    closer.stop();
    QCOMPARE(boxFont, m_form->font());
    QCOMPARE(labelFont, m_form->font());
}

VENDREL_GUI_TEST_MAIN(TestWindowViews)
#include "tst_windowviews.moc"
