// The highlighter on a box: each span of a line gets its token's format, a
// keystroke re-reads only the lines whose comment state changes, and the
// colours follow the palette so that a dark theme stays readable.
#include "GuiTestBase.h"
#include "app/MainForm.h"
#include "app/SourceHighlighter.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

namespace {

// Fills plain text boxes, then reads the formats back from the layouts of their blocks through
// FormatAt. SourceTokenFormat, given a token and a palette, supplies the expected format, so no
// colour of a token is written down here. The palettes built below provide the light and dark
// cases, and Contrast judges each token colour against the base colour. This class replaces the
// plain highlighter where a test has to know how many lines were read again: it counts the calls
// and leaves the work to its base.
class CountingHighlighter : public TSourceHighlighter {
public:
    using TSourceHighlighter::TSourceHighlighter;
    // Grows with every call and is not reset by the class, so a test that wants the cost of one
    // action sets it to 0 just before that action.
    int lines = 0;

protected:
    void highlightBlock(const QString& text) override
    {
        ++lines;
        TSourceHighlighter::highlightBlock(text);
    }
};

QPalette LightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    return palette;
}

QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(230, 230, 230));
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    return palette;
}

// Lighter luminance over darker, from 1 for equal colours to 21 for black and white: (1 + 0.05) /
// (0 + 0.05) = 21. Swapping the arguments gives the same result, and alpha plays no part.
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The format the highlighter gave the character at `position` of a line.
QTextCharFormat FormatAt(const QTextBlock& block, int position)
{
    // A position that no range covers returns this default format, which is what the test of plain
    // text expects. Ranges are half open, so start 0 with length 5 covers positions 0 to 4. If
    // ranges overlapped, the later one would win.
    QTextCharFormat found;
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length)
            found = range.format;
    }
    return found;
}

QString Lines(int count)
{
    // Both places marked %1 take the same number, so i = 10 gives "loop10: subs r0, r0, #0x10". No
    // break follows the last line, so the number of blocks equals count.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("loop%1: subs r0, r0, #0x%1").arg(i);
    return lines.join(u'\n');
}

}  // namespace

class TestHighlighter : public TGuiTestBase {
    Q_OBJECT

private slots:
    void spansGetTheirFormats();
    void commentAcrossLines();
    void keystrokeRereadsOnlyChangedLines();
    void coloursReadable_data();
    void coloursReadable();
    void followsPaletteChange();
    void inputOfMainWindowIsHighlighted();
};

void TestHighlighter::spansGetTheirFormats()
{
    QPlainTextEdit box;
    box.setPalette(LightPalette());
    TSourceHighlighter highlighter(box);
    const QString line = QStringLiteral("loop: ldreqb r0, [r1, #4] @ next");
    box.setPlainText(line);

    const QTextBlock block = box.document()->firstBlock();
    const TSourceLine spans = ReadSourceLine(line, false);
    // Without a lower bound on the number of spans, an empty result would let the loop below pass
    // without comparing anything.
    QVERIFY(spans.spans.size() >= 7);
    for (const TSourceSpan& span : spans.spans) {
        for (qsizetype at = span.start; at < span.start + span.length; ++at)
            QCOMPARE(FormatAt(block, int(at)), SourceTokenFormat(span.token, box.palette()));
    }
    // Plain text between the spans keeps the box's own format.
    QCOMPARE(FormatAt(block, int(line.indexOf(u'['))), QTextCharFormat());
}

void TestHighlighter::commentAcrossLines()
{
    QPlainTextEdit box;
    TSourceHighlighter highlighter(box);
    box.setPlainText(QStringLiteral("nop /* one\nmov r0, #1\nend */ bx lr\nmov r1, r2"));
    const QTextCharFormat comment = SourceTokenFormat(stComment, box.palette());
    const QTextBlock second = box.document()->findBlockByNumber(1);
    QCOMPARE(FormatAt(second, 0), comment);
    QCOMPARE(FormatAt(second, 8), comment);
    const QTextBlock third = box.document()->findBlockByNumber(2);
    QCOMPARE(FormatAt(third, 0), comment);
    QCOMPARE(FormatAt(third, 7), SourceTokenFormat(stMnemonic, box.palette()));
    QCOMPARE(FormatAt(box.document()->lastBlock(), 0), SourceTokenFormat(stMnemonic, box.palette()));
}

void TestHighlighter::keystrokeRereadsOnlyChangedLines()
{
    QPlainTextEdit box;
    CountingHighlighter highlighter(box);
    box.setPlainText(Lines(10000));
    QVERIFY(highlighter.lines >= 10000);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // Types at the end of a line, counted from 1, and returns how many lines were highlighted for
    // it. The count is reset after the cursor has moved, so it covers the typing alone.
    auto typeAt = [&](int line, const QString& text) {
        QTextCursor cursor(box.document()->findBlockByNumber(line - 1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        box.setTextCursor(cursor);
        highlighter.lines = 0;
        QTest::keyClicks(&box, text);
        return highlighter.lines;
    };
    // Work still queued from filling and showing the box runs here; otherwise it could be counted
    // with the first keystroke.
    QCoreApplication::processEvents();

    // A keystroke in a line: that line only.
    QCOMPARE(typeAt(5000, QStringLiteral("x")), 1);
    // Opening a comment changes the state of every line after it: 5001 lines
    // for the "*" that opens it (the "/" before it changed nothing else).
    QCOMPARE(typeAt(5000, QStringLiteral(" /")), 2);
    QCOMPARE(typeAt(5000, QStringLiteral("*")), 5001);
    QCOMPARE(FormatAt(box.document()->lastBlock(), 0), SourceTokenFormat(stComment, box.palette()));
    // Inside the comment, a keystroke is one line again.
    QCOMPARE(typeAt(7000, QStringLiteral("y")), 1);
    // Closing it at line 6000: the lines after it change back.
    QCOMPARE(typeAt(6000, QStringLiteral("*/")), 1 + 4001);
    QCOMPARE(FormatAt(box.document()->lastBlock(), 0), SourceTokenFormat(stLabel, box.palette()));
}

void TestHighlighter::coloursReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << LightPalette();
    QTest::newRow("dark") << DarkPalette();
}

void TestHighlighter::coloursReadable()
{
    QFETCH(QPalette, palette);
    const QColor base = palette.color(QPalette::Base);
    QList<QColor> colours;
    for (int token = stComment; token <= stString; ++token) {
        const QColor colour = SourceTokenFormat(TSourceToken(token), palette).foreground().color();
        // Comments may be fainter than the other tokens, but still need a ratio of 3.
        const double minimum = token == stComment ? 3.0 : 4.5;
        QVERIFY2(Contrast(colour, base) >= minimum,
                 qPrintable(QStringLiteral("token %1: %2 on %3").arg(token).arg(colour.name(), base.name())));
        // The list is later indexed by token value, which works only while stComment is 0 and the
        // values up to stString follow one another without a gap.
        colours << colour;
    }
    // Directives, labels, conditions, registers, numbers and strings each
    // have a colour of their own.
    for (int a = stDirective; a <= stString; ++a) {
        for (int b = a + 1; b <= stString; ++b) {
            if (a != stMnemonic && b != stMnemonic)
                QVERIFY2(colours[a] != colours[b], qPrintable(QStringLiteral("tokens %1 and %2").arg(a).arg(b)));
        }
    }
}

void TestHighlighter::followsPaletteChange()
{
    QPlainTextEdit box;
    box.setPalette(LightPalette());
    TSourceHighlighter highlighter(box);
    box.setPlainText(QStringLiteral("mov r0, #1"));
    // The block stays valid across the palette change because the text is not replaced. Position 4
    // is the r of r0.
    const QTextBlock block = box.document()->firstBlock();
    QCOMPARE(FormatAt(block, 4), SourceTokenFormat(stRegister, LightPalette()));

    box.setPalette(DarkPalette());
    QTRY_COMPARE(FormatAt(block, 4), SourceTokenFormat(stRegister, box.palette()));
    // Shows that the two palettes give different formats. If they were equal, the comparison above
    // would pass even if nothing had been recoloured.
    QVERIFY(SourceTokenFormat(stRegister, box.palette()) != SourceTokenFormat(stRegister, LightPalette()));
}

void TestHighlighter::inputOfMainWindowIsHighlighted()
{
    TForm1 form;
    auto* input = form.findChild<QPlainTextEdit*>(QStringLiteral("Input"));
    input->setPlainText(QStringLiteral("mov r0, #1"));
    QCOMPARE(FormatAt(input->document()->firstBlock(), 0), SourceTokenFormat(stMnemonic, input->palette()));
    // Output and Errors stay plain.
    auto* output = form.findChild<QPlainTextEdit*>(QStringLiteral("Output"));
    form.SetOutputText(QStringLiteral("mov r0, #1"));
    // The same line that was coloured in Input must leave no format range at all in Output.
    QVERIFY(output->document()->firstBlock().layout()->formats().isEmpty());
}

VENDREL_GUI_TEST_MAIN(TestHighlighter)

#include "tst_highlighter.moc"
