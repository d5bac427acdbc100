// The assembler's messages marked on the lines of Input they are about: which
// lines a set of messages marks (a table), and the marks in the window after
// real compiles, their tooltips, and how they go.
#include "GuiTestBase.h"
#include "app/ErrorMarks.h"
#include "app/MainForm.h"
#include "app/MarkedLines.h"

#include <QDir>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

#include <memory>
#include <vector>

using TMarks = std::map<int, TLineMark>;
Q_DECLARE_METATYPE(TMarks)
// Batches as a line sink gets them: "1" first when the batch replaces the
// last line, "0" when not; "clear" alone for ClearLines.
using TBatches = QList<QStringList>;
Q_DECLARE_METATYPE(TBatches)

namespace {

constexpr int kCompileTimeoutMs = 120000;

TLineMark Error(QStringList messages)
{
    return {msError, std::move(messages)};
}

TLineMark Warning(QStringList messages)
{
    return {msWarning, std::move(messages)};
}

QString Describe(const TMarks& marks)
{
    QStringList lines;
    for (const auto& [line, mark] : marks)
        lines << QStringLiteral("%1 %2: %3")
                     .arg(line)
                     .arg(mark.severity == msError ? "error" : "warning", mark.messages.join(QStringLiteral(" | ")));
    return lines.join(u'\n');
}

}  // namespace

class TestErrorMarks : public TGuiTestBase {
    Q_OBJECT

private slots:
    void marksOfMessages_data();
    void marksOfMessages();
    void messagesFollowTheBatches_data();
    void messagesFollowTheBatches();
    void messagesAskedForWhileLinesCome();

    void init();
    void cleanup();
    void marksAfterCompile();
    void editingALineTakesItsMarkOnly();
    void nextCompileReplacesMarks();
    void lowerCaseWarningIsYellow();
    void floodOfMessagesMarksTheLinesOnScreen();
    void hundredThousandWarningsMarkTheirLines();
    void marksReadableOnDarkTheme();

private:
    QPlainTextEdit* Input() const { return m_form->findChild<QPlainTextEdit*>(QStringLiteral("Input")); }
    QPushButton* Convert() const { return m_form->findChild<QPushButton*>(QStringLiteral("Convert")); }
    bool CompileAndWait();
    // The marked lines on screen, 1-based, with the colour each is painted in.
    std::map<int, QColor> PaintedMarks() const;
    QString TooltipOfLine(int line);
    void TypeAtEndOfLine(int line, const QString& text);

    std::unique_ptr<QTemporaryDir> m_workDir;
    QString m_previousDir;
    std::unique_ptr<TForm1> m_form;
    std::map<int, QColor> m_marksWhileBoxShows;
};

void TestErrorMarks::marksOfMessages_data()
{
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<int>("inputLines");
    QTest::addColumn<TMarks>("marks");

    const QString head = QStringLiteral("src.s: Assembler messages:");
    QTest::newRow("no messages") << QStringList{} << 3 << TMarks{};
    QTest::newRow("head only") << QStringList{head} << 3 << TMarks{};
    QTest::newRow("error") << QStringList{head, "src.s:8: Error: bad instruction `foo r0'"} << 3
                           << TMarks{{2, Error({"Error: bad instruction `foo r0'"})}};
    QTest::newRow("warning") << QStringList{head, "src.s:7: Warning: careful"} << 3
                             << TMarks{{1, Warning({"Warning: careful"})}};
    QTest::newRow("warning of the program's own checks")
        << QStringList{"src.s:9: warning: this loop never ends"} << 3
        << TMarks{{3, Warning({"warning: this loop never ends"})}};
    QTest::newRow("warning and error on one line: error, both messages in order")
        << QStringList{head, "src.s:7: Warning: first", "src.s:7: Error: second"} << 1
        << TMarks{{1, Error({"Warning: first", "Error: second"})}};
    QTest::newRow("error then warning on one line: still an error")
        << QStringList{"src.s:7: Error: first", "src.s:7: Warning: second"} << 1
        << TMarks{{1, Error({"Error: first", "Warning: second"})}};
    QTest::newRow("two lines") << QStringList{"src.s:7: Warning: a", "src.s:9: Error: b"} << 3
                               << TMarks{{1, Warning({"Warning: a"})}, {3, Error({"Error: b"})}};
    // The wrapper's head (lines 1-6 of src.s) and tail are not the user's lines.
    QTest::newRow("wrapper head") << QStringList{"src.s:6: Error: x", "src.s:1: Error: y"} << 3 << TMarks{};
    QTest::newRow("beyond the last line") << QStringList{"src.s:10: Error: literal pool"} << 3 << TMarks{};
    QTest::newRow("not a message of src.s")
        << QStringList{"Error: no file", "other.s:7: Error: x", "src.s:x7: Error: y", "src.s:: Error: z"} << 3
        << TMarks{};
    // A message inside a macro: the assembler names the macro's line, then
    // the line that invoked it.
    QTest::newRow("macro")
        << QStringList{head, "src.s:9: Error: bad instruction `foo r0'", "src.s:12:  Info: macro invoked from here",
                       "src.s:10: Warning: w", "src.s:12:  Info: macro invoked from here"}
        << 6
        << TMarks{{3, Error({"Error: bad instruction `foo r0'"})},
                  {4, Warning({"Warning: w"})},
                  {6, Error({"Error: bad instruction `foo r0' (macro invoked from here)",
                             "Warning: w (macro invoked from here)"})}};
    QTest::newRow("macro warning only")
        << QStringList{"src.s:8: Warning: w", "src.s:9:  Info: macro invoked from here"} << 3
        << TMarks{{2, Warning({"Warning: w"})}, {3, Warning({"Warning: w (macro invoked from here)"})}};
}

void TestErrorMarks::marksOfMessages()
{
    QFETCH(QStringList, errors);
    QFETCH(int, inputLines);
    QFETCH(TMarks, marks);

    const TMarks result = LineMarksOfMessages(errors, inputLines);
    QCOMPARE(Describe(result), Describe(marks));
    QVERIFY(result == marks);
}

void TestErrorMarks::messagesFollowTheBatches_data()
{
    QTest::addColumn<TBatches>("batches");
    QTest::addColumn<int>("inputLines");
    QTest::addColumn<TMarks>("marks");

    const QString head = QStringLiteral("src.s: Assembler messages:");
    QTest::newRow("one batch") << TBatches{{"0", head, "src.s:7: Warning: a", "src.s:8: Error: b"}} << 3
                               << TMarks{{1, Warning({"Warning: a"})}, {2, Error({"Error: b"})}};
    QTest::newRow("lines over several batches")
        << TBatches{{"0", head, "src.s:7: Warning: a"}, {"0", "src.s:7: Error: b"}, {"0", "src.s:9: Warning: c"}} << 3
        << TMarks{{1, Error({"Warning: a", "Error: b"})}, {3, Warning({"Warning: c"})}};
    // The capture shows a line that has not ended yet, then replaces it.
    QTest::newRow("partial line completed")
        << TBatches{{"0", head, "src.s:8: Err"}, {"1", "src.s:8: Error: bad", "src.s:9: Warning: w"}} << 3
        << TMarks{{2, Error({"Error: bad"})}, {3, Warning({"Warning: w"})}};
    QTest::newRow("partial line completed twice")
        << TBatches{{"0", "src.s:7"}, {"1", "src.s:7: War"}, {"1", "src.s:7: Warning: whole"}} << 1
        << TMarks{{1, Warning({"Warning: whole"})}};
    // As Errors shows it, the partial line counts while it is the last one.
    QTest::newRow("partial line last") << TBatches{{"0", "src.s:7: Warning: a", "src.s:8: Err"}} << 3
                                       << TMarks{{1, Warning({"Warning: a"})}, {2, Error({"Err"})}};
    QTest::newRow("replacing with nothing shown yet") << TBatches{{"1", "src.s:7: Warning: a"}} << 1
                                                      << TMarks{{1, Warning({"Warning: a"})}};
    QTest::newRow("cleared") << TBatches{{"0", "src.s:7: Error: old"}, {"clear"}, {"0", "src.s:8: Warning: new"}}
                             << 2 << TMarks{{2, Warning({"Warning: new"})}};
    QTest::newRow("cleared with a partial line")
        << TBatches{{"0", "src.s:7: Err"}, {"clear"}, {"1", "src.s:8: Warning: new"}} << 2
        << TMarks{{2, Warning({"Warning: new"})}};
    // A macro's lines: the line that invoked it comes after, in a later batch.
    QTest::newRow("info in the next batch")
        << TBatches{{"0", "src.s:9: Error: bad"}, {"0", "src.s:7:  Info: macro invoked from here"}} << 3
        << TMarks{{1, Error({"Error: bad (macro invoked from here)"})}, {3, Error({"Error: bad"})}};
    QTest::newRow("info as the partial last line")
        << TBatches{{"0", "src.s:8: Warning: w", "src.s:7:  Info: macro invoked from here"}} << 2
        << TMarks{{1, Warning({"Warning: w (macro invoked from here)"})}, {2, Warning({"Warning: w"})}};
    QTest::newRow("beyond the last line") << TBatches{{"0", "src.s:7: Warning: a", "src.s:10: Error: b"}} << 3
                                          << TMarks{{1, Warning({"Warning: a"})}};
    // A line holding a break shows as two lines of Errors, and reads as two.
    QTest::newRow("line holding a break")
        << TBatches{{"0", "src.s:7: Warning: a\nsrc.s:8: Error: b", "src.s:9: Warning: c\r\nsrc.s:7: Error: d"}} << 3
        << TMarks{{1, Error({"Warning: a", "Error: d"})}, {2, Error({"Error: b"})}, {3, Warning({"Warning: c"})}};
    QTest::newRow("paragraph separator")
        << TBatches{{"0", QStringLiteral("src.s:7: Warning: a") + QChar(QChar::ParagraphSeparator) + "src.s:8: Error: b"}}
        << 3 << TMarks{{1, Warning({"Warning: a"})}, {2, Error({"Error: b"})}};
    QTest::newRow("not ASCII") << TBatches{{"0", QStringLiteral("src.s:7: Error: bad instruction `b\u00e9 r0'")}} << 1
                               << TMarks{{1, Error({QStringLiteral("Error: bad instruction `b\u00e9 r0'")})}};
}

void TestErrorMarks::messagesFollowTheBatches()
{
    QFETCH(TBatches, batches);
    QFETCH(int, inputLines);
    QFETCH(TMarks, marks);

    TErrorLineMessages messages;
    for (QStringList batch : batches) {
        const QString kind = batch.takeFirst();
        if (kind == u"clear")
            messages.Clear();
        else
            messages.ApplyLines(batch, kind == u"1");
    }
    const TMarks result = LineMarksOf(messages.MessagesByLine(inputLines));
    QCOMPARE(Describe(result), Describe(marks));
    QVERIFY(result == marks);
}

void TestErrorMarks::messagesAskedForWhileLinesCome()
{
    // Asking reads the partial last line for the answer only: it may still be
    // replaced, and later lines are read on from where the batches stand.
    TErrorLineMessages messages;
    messages.ApplyLines({"src.s:7: Warning: a", "src.s:8: Err"}, false);
    QCOMPARE(Describe(LineMarksOf(messages.MessagesByLine(3))), QStringLiteral("1 warning: Warning: a\n2 error: Err"));
    QCOMPARE(Describe(LineMarksOf(messages.MessagesByLine(3))), QStringLiteral("1 warning: Warning: a\n2 error: Err"));
    messages.ApplyLines({"src.s:8: Warning: b", "src.s:9:  Info: macro invoked from here"}, true);
    QCOMPARE(Describe(LineMarksOf(messages.MessagesByLine(3))),
             QStringLiteral("1 warning: Warning: a\n2 warning: Warning: b\n3 warning: Warning: b (macro invoked from here)"));
    // Fewer lines of Input now: the messages beyond them are left out.
    QCOMPARE(Describe(LineMarksOf(messages.MessagesByLine(1))), QStringLiteral("1 warning: Warning: a"));
}

void TestErrorMarks::init()
{
    const QByteArray test(QTest::currentTestFunction());
    if (test == "marksOfMessages" || test == "messagesFollowTheBatches" || test == "messagesAskedForWhileLinesCome")
        return;
    // Boxes answered as CaptureMessageBoxes() does, and the marks on screen
    // noted while one shows.
    m_boxes.clear();
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) {
        m_boxes.push_back(request);
        m_marksWhileBoxShows = PaintedMarks();
    });
    m_workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_workDir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir->path()));
    m_form = std::make_unique<TForm1>();
    QVERIFY(ShowActive(*m_form));
}

void TestErrorMarks::cleanup()
{
    if (!m_form)
        return;
    m_form.reset();
    QDir::setCurrent(m_previousDir);
    m_workDir.reset();
    ReleaseMessageBoxes();
}

bool TestErrorMarks::CompileAndWait()
{
    QTest::mouseClick(Convert(), Qt::LeftButton);
    if (Convert()->isEnabled())
        return false;  // a compile that runs keeps Compile disabled
    return WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs);
}

std::map<int, QColor> TestErrorMarks::PaintedMarks() const
{
    // Let the box take any pending update first, as it does before painting.
    QCoreApplication::sendPostedEvents();
    Input()->viewport()->repaint();
    std::map<int, QColor> painted;
    for (const QTextEdit::ExtraSelection& selection : Input()->extraSelections()) {
        if (selection.format.boolProperty(QTextFormat::FullWidthSelection))
            painted[selection.cursor.block().blockNumber() + 1] = selection.format.background().color();
    }
    return painted;
}

QString TestErrorMarks::TooltipOfLine(int line)
{
    // A tooltip label that is hidden is deleted later, and takes the shared
    // label pointer with it: let that happen before a new one is shown.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
        return QStringLiteral("(an earlier tooltip stays)");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QTextBlock block = Input()->document()->findBlockByNumber(line - 1);
    const QPoint at = Input()->cursorRect(QTextCursor(block)).center() + QPoint(20, 0);
    QHelpEvent event(QEvent::ToolTip, at, Input()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Input()->viewport(), &event);
    if (!QToolTip::isVisible())
        return QString();
    // As the user reads it: the tooltip is rich text.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
}

void TestErrorMarks::TypeAtEndOfLine(int line, const QString& text)
{
    QTextCursor cursor(Input()->document()->findBlockByNumber(line - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    Input()->setTextCursor(cursor);
    FocusAndWait(Input());
    QTest::keyClicks(Input(), text);
}

void TestErrorMarks::marksAfterCompile()
{
    Input()->setPlainText(QStringLiteral("mov r0, #1\nfoo r0\n.warning \"careful\"\nmov r1, #2"));
    QVERIFY(PaintedMarks().empty());
    QVERIFY(CompileAndWait());
    QVERIFY(m_form->LinesText().contains(QStringLiteral("src.s:8: Error: bad instruction `foo r0'")));
    QCOMPARE(m_boxes.size(), std::size_t(1));  // the compile's own failure box

    const QColor red = MarkBackground(msError, Input()->palette());
    const QColor yellow = MarkBackground(msWarning, Input()->palette());
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{2, red}, {3, yellow}}));
    // Already while the compile's failure box shows.
    QCOMPARE(m_marksWhileBoxShows, (std::map<int, QColor>{{2, red}, {3, yellow}}));
    // On the default light theme: a light red and a yellow.
    QVERIFY(red.red() == 255 && red.green() > 150 && red.green() == red.blue());
    QVERIFY(yellow.red() == 255 && yellow.green() > 200 && yellow.blue() < yellow.green() - 50);

    QVERIFY2(TooltipOfLine(2).contains(QStringLiteral("Error: bad instruction `foo r0'")), qPrintable(TooltipOfLine(2)));
    QVERIFY(!TooltipOfLine(2).contains(QStringLiteral("src.s")));
    QVERIFY2(TooltipOfLine(3).contains(QStringLiteral("Warning: careful")), qPrintable(TooltipOfLine(3)));
    QCOMPARE(TooltipOfLine(1), QString());
    QCOMPARE(TooltipOfLine(4), QString());
}

void TestErrorMarks::editingALineTakesItsMarkOnly()
{
    Input()->setPlainText(QStringLiteral("foo r0\nmov r0, #1\nbar r1\n.warning \"w\""));
    QVERIFY(CompileAndWait());
    const QColor red = MarkBackground(msError, Input()->palette());
    const QColor yellow = MarkBackground(msWarning, Input()->palette());
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{1, red}, {3, red}, {4, yellow}}));

    // An edit of an unmarked line leaves the marks; opening a comment there
    // rehighlights the lines below, which is no edit of theirs.
    TypeAtEndOfLine(2, QStringLiteral(" /*"));
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{1, red}, {3, red}, {4, yellow}}));
    QTest::keyClick(Input(), Qt::Key_Backspace);
    QTest::keyClick(Input(), Qt::Key_Backspace);
    QTest::keyClick(Input(), Qt::Key_Backspace);
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{1, red}, {3, red}, {4, yellow}}));

    // Fixing line 3 takes its mark, and its tooltip.
    TypeAtEndOfLine(3, QStringLiteral(", r2"));
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{1, red}, {4, yellow}}));
    QCOMPARE(TooltipOfLine(3), QString());

    // A new line above the marks moves them with their lines.
    TypeAtEndOfLine(2, QString());
    QTest::keyClick(Input(), Qt::Key_Return);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("foo r0\nmov r0, #1\n\nbar r1, r2\n.warning \"w\""));
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{1, red}, {5, yellow}}));
    QVERIFY(TooltipOfLine(5).contains(QStringLiteral("Warning: w")));

    // Deleting a marked line takes its mark with it.
    QTextCursor cursor(Input()->document()->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{4, yellow}}));

    // Undo brings the text back, but not the mark: it was about the text
    // as it was compiled, and the next compile tells again.
    Input()->undo();
    QCOMPARE(Input()->document()->firstBlock().text(), QStringLiteral("foo r0"));
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{5, yellow}}));
}

void TestErrorMarks::nextCompileReplacesMarks()
{
    Input()->setPlainText(QStringLiteral("foo r0\n.warning \"w\""));
    QVERIFY(CompileAndWait());
    QCOMPARE(PaintedMarks().size(), std::size_t(2));

    // A compile takes the marks as it starts.
    m_form->SetCompileEnabled(false);
    QVERIFY(PaintedMarks().empty());
    QCOMPARE(TooltipOfLine(1), QString());
    m_form->SetCompileEnabled(true);

    Input()->setPlainText(QStringLiteral("mov r0, #1\n.warning \"w\"\nbar r1"));
    QVERIFY(CompileAndWait());
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{2, MarkBackground(msWarning, Input()->palette())},
                                                    {3, MarkBackground(msError, Input()->palette())}}));

    Input()->setPlainText(QStringLiteral("mov r0, #1\nmov r1, #2\nbx lr"));
    QVERIFY(CompileAndWait());
    QVERIFY(PaintedMarks().empty());
    QCOMPARE(TooltipOfLine(2), QString());
}

void TestErrorMarks::lowerCaseWarningIsYellow()
{
    // Lines that the program adds to Errors about the user's source take the
    // assembler's form, with a lower-case "warning:".
    Input()->setPlainText(QStringLiteral("loop:\nb loop"));
    QVERIFY(CompileAndWait());
    m_form->SetCompileEnabled(false);
    m_form->ApplyLines({QStringLiteral("src.s:8: warning: this loop never ends")}, false);
    m_form->SetCompileEnabled(true);
    QCOMPARE(PaintedMarks(), (std::map<int, QColor>{{2, MarkBackground(msWarning, Input()->palette())}}));
    QVERIFY(TooltipOfLine(2).contains(QStringLiteral("warning: this loop never ends")));
}

void TestErrorMarks::floodOfMessagesMarksTheLinesOnScreen()
{
    QStringList lines;
    for (int i = 0; i < 60000; ++i)
        lines << QStringLiteral(".warning \"w%1\"").arg(i);
    Input()->setPlainText(lines.join(u'\n'));
    QVERIFY(CompileAndWait());
    QCOMPARE(Input()->blockCount(), 60000);

    // Only the lines on screen are handed to the box for painting.
    const std::map<int, QColor> top = PaintedMarks();
    QVERIFY2(!top.empty() && top.size() < 40, qPrintable(QString::number(top.size())));
    QCOMPARE(top.begin()->first, 1);
    QVERIFY(TooltipOfLine(1).contains(QStringLiteral("Warning: w0")));

    Input()->verticalScrollBar()->setValue(Input()->verticalScrollBar()->maximum());
    const std::map<int, QColor> bottom = PaintedMarks();
    QVERIFY(!bottom.empty() && bottom.size() < 40);
    QCOMPARE(bottom.rbegin()->first, 60000);
    QVERIFY(TooltipOfLine(60000).contains(QStringLiteral("Warning: w59999")));
    for (const auto& [line, colour] : bottom)
        QCOMPARE(colour, MarkBackground(msWarning, Input()->palette()));
}

void TestErrorMarks::hundredThousandWarningsMarkTheirLines()
{
    constexpr int kLines = 100000;
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines << QStringLiteral(".warning \"w%1\"").arg(i);
    lines << QStringLiteral("foo r0");
    Input()->setPlainText(lines.join(u'\n'));
    m_marksWhileBoxShows.clear();
    QVERIFY(CompileAndWait());
    QCOMPARE(m_boxes.size(), std::size_t(1));  // the compile's own failure box
    QCOMPARE(m_form->LinesText().count(u'\n') + 1, kLines + 2);  // the head, the warnings, the error

    const QColor yellow = MarkBackground(msWarning, Input()->palette());
    const QColor red = MarkBackground(msError, Input()->palette());
    QScrollBar* bar = Input()->verticalScrollBar();
    // Marked already as the compile's failure box showed, at the top.
    QVERIFY(!m_marksWhileBoxShows.empty());
    QCOMPARE(m_marksWhileBoxShows.begin()->first, 1);
    // Each line its own message, wherever it is.
    for (const int line : {1, 2, 31234, 77777, kLines}) {
        bar->setValue(line - 1);
        const std::map<int, QColor> painted = PaintedMarks();
        QVERIFY2(painted.count(line) == 1, qPrintable(QString::number(line)));
        if (bar->value() == line - 1)  // else near the end, where the box scrolls no further
            QCOMPARE(painted.begin()->first, line);
        for (const auto& [paintedLine, colour] : painted)
            QCOMPARE(colour, paintedLine == kLines + 1 ? red : yellow);
        const QString tooltip = TooltipOfLine(line);
        QVERIFY2(tooltip == QStringLiteral("Warning: w%1").arg(line - 1), qPrintable(tooltip));
    }
    bar->setValue(bar->maximum());
    QCOMPARE(PaintedMarks().rbegin()->first, kLines + 1);
    QCOMPARE(PaintedMarks().rbegin()->second, red);
    QVERIFY(TooltipOfLine(kLines + 1).contains(QStringLiteral("Error: bad instruction `foo r0'")));
}

void TestErrorMarks::marksReadableOnDarkTheme()
{
    QPalette dark = Input()->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    for (const TMarkSeverity severity : {msError, msWarning}) {
        const QColor background = MarkBackground(severity, dark);
        // Still dark, so that the light text reads on it, and tinted.
        QVERIFY2(background.lightnessF() < 0.35, qPrintable(background.name()));
        QVERIFY(background.red() > background.blue() + 20);
    }
}

VENDREL_GUI_TEST_MAIN(TestErrorMarks)

#include "tst_errormarks.moc"
