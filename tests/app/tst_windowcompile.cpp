// Whole compiles through the main window, the way the user runs them: text in
// Input, a click on Compile, the real assembler and objcopy, and then the
// listing in Output and the assembler's lines in Errors.
#include "MainWindowTestBase.h"
#include "TestToolResources.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/MessageBox.h"
#include "pipeline/CompilePipeline.h"
#include "pipeline/DosCommand.h"
#include "pipeline/ToolResources.h"

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Generous: the machine is shared, and a 1 MB source takes the assembler a while.
constexpr int kCompileTimeoutMs = 120000;

QString Lines(const QString& line, int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << line;
    return lines.join(u'\n');
}


// The code checks' finding for a code without a return, on line `line` of src.s.
QString NoReturnAt(int line)
{
    return QStringLiteral("src.s:%1: warning: the code does not end in a return: after this instruction it runs on "
                          "into whatever follows it; end it with bx lr, or pop {..., pc} after a push {..., lr}")
        .arg(line);
}

}  // namespace

class TestWindowCompile : public TMainWindowTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void compile_data();
    void compile();
    void errorGateEmptiesEarlierListing();
    void styleCountsWhenTheListingIsBuilt();
    void windowWorksWhileAssembling();
    void stagingFailureGoesToStandardErrorBox_data();
    void stagingFailureGoesToStandardErrorBox();
    void badInput_data();
    void badInput();
    void pastedBinaryJunk();

private:
    QPlainTextEdit* Box(const char* name) const { return Child<QPlainTextEdit>(name); }
    bool CompileAndWait();

};

void TestWindowCompile::init()
{
    // A compile must leave the current directory alone: give each case a clean
    // one, which cleanup() finds empty.
    QVERIFY(OpenMainWindow(cdFresh));
}

void TestWindowCompile::cleanup()
{
    // Nothing of a compile stays behind in the directory it ran in.
    QCOMPARE(CloseMainWindow(), QStringList());
}

bool TestWindowCompile::CompileAndWait()
{
    QTest::mouseClick(Convert(), Qt::LeftButton);
    if (Convert()->isEnabled())
        return false;  // a compile that runs keeps Compile disabled
    return WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs);
}

void TestWindowCompile::compile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("style");  // the radio button to select
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<bool>("failureMessage");

    QTest::newRow("one instruction, ARDS Standard")
        << "mov r0, #1" << "RadioButton1"
        << "023FE074 012FFF11\nE0000000 00000004\nE3A00001 00000000\n023FE074 E3520003" << NoReturnAt(7) << false;
    QTest::newRow("two instructions, Nitro Hax")
        << "mov r0, #1\nbx lr" << "nCode" << "C2000000 00000008\nE3A00001 E12FFF1E" << "" << false;
    QTest::newRow("literal pool, Trainer Toolkit")
        << "ldr r0, =0x02123456\nbx lr" << "ttCode"
        << "088002A4 012FFF11\nE0000000 0000000C\nE51F0000 E12FFF1E\n02123456 00000000\n088002A4 E3520003" << ""
        << false;
    QTest::newRow("empty source, Animal Crossing")
        << "" << "mCode" << "023FF090 012FFF11\nE0000000 00000000\n023FF090 E3520003" << "" << false;
    QTest::newRow("a line break at the end")
        << "mov r0, #1\n" << "nCode" << "C2000000 00000004\nE3A00001 00000000" << NoReturnAt(7) << false;
    QTest::newRow("warning only: listed")
        << ".warning \"careful\"\nmov r0, #1" << "nCode" << "C2000000 00000004\nE3A00001 00000000"
        << "src.s: Assembler messages:\nsrc.s:7: Warning: careful\n" + NoReturnAt(8) << false;
    QTest::newRow("\"Error\" in a warning: assembled, but not listed")
        << ".warning \"Errors ahead\"\nmov r0, #1" << "nCode" << ""
        << "src.s: Assembler messages:\nsrc.s:7: Warning: Errors ahead" << false;
    // The assembler writes no object file when it reports an error, so there
    // is no image: the failure message, and no earlier listing left to copy.
    QTest::newRow("error: no image")
        << "mov r0, #1\nfoo r0" << "RadioButton1" << ""
        << "src.s: Assembler messages:\nsrc.s:8: Error: bad instruction `foo r0'" << true;
}

void TestWindowCompile::compile()
{
    QFETCH(QString, source);
    QFETCH(QString, style);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(bool, failureMessage);

    QTest::mouseClick(Child<QRadioButton>(qPrintable(style)), Qt::LeftButton);
    Box("Input")->setPlainText(source);
    m_form->SetOutputText(QStringLiteral("earlier text"));
    m_form->ApplyLines({QStringLiteral("from the compile before")}, false);

    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(), output);
    QCOMPARE(Box("Errors")->toPlainText(), errors);
    QCOMPARE(Box("Input")->toPlainText(), source);
    if (failureMessage) {
        QCOMPARE(m_boxes.size(), std::size_t(1));
        QCOMPARE(m_boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(m_boxes[0].text, QStringLiteral("An error has occured"));
        QCOMPARE(m_boxes[0].owner, m_form.get());
        m_boxes.clear();
    } else {
        QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front().text));
    }

    // Copy hands the listing on exactly, with the code lines' "\r\n".
    QTest::mouseClick(Child<QPushButton>("bCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(output).replace(u'\n', QStringLiteral("\r\n")));

    // A second compile of the same text gives the same result.
    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(), output);
    QCOMPARE(Box("Errors")->toPlainText(), errors);
    QCOMPARE(m_boxes.size(), std::size_t(failureMessage ? 1 : 0));
}

void TestWindowCompile::errorGateEmptiesEarlierListing()
{
    Box("Input")->setPlainText(QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    QVERIFY(!Box("Output")->toPlainText().isEmpty());

    // Assembled, so there is an image; the word in Errors keeps it unlisted.
    Box("Input")->setPlainText(QStringLiteral("mov r0, #1\n.warning \"Error\""));
    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(), QString());
    QVERIFY(m_form->LinesText().contains(QStringLiteral("src.s:8: Warning: Error")));
    QVERIFY(m_boxes.empty());
}

void TestWindowCompile::styleCountsWhenTheListingIsBuilt()
{
    // Enough lines that the assembler is still at work when the style changes.
    Box("Input")->setPlainText(Lines(QStringLiteral(".warning \"w\""), 60000) + QStringLiteral("\nmov r0, #1"));
    QVERIFY(Child<QRadioButton>("RadioButton1")->isChecked());

    QTest::mouseClick(Convert(), Qt::LeftButton);
    QVERIFY(!Convert()->isEnabled());
    QVERIFY(m_form->DosCommand1().IsRunning());
    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    QVERIFY(Child<QRadioButton>("nCode")->isChecked());

    QVERIFY(WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs));
    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("C2000000 00000004\nE3A00001 00000000"));
    // The assembler's 60,001 lines and the finding that the code has no return.
    QCOMPARE(ShownLines(*Box("Errors")).size(), 60002);
    QVERIFY(m_boxes.empty());
}

void TestWindowCompile::windowWorksWhileAssembling()
{
    Box("Input")->setPlainText(Lines(QStringLiteral(".warning \"w\""), 60000) + QStringLiteral("\nmov r0, #1"));
    m_form->SetOutputText(QStringLiteral("C2000000 00000000"));
    QTest::mouseClick(Convert(), Qt::LeftButton);
    QVERIFY(!Convert()->isEnabled());

    // Clear, Copy and the boxes stay usable; only Compile waits.
    QTest::mouseClick(Child<QPushButton>("bCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C2000000 00000000"));
    QTest::mouseClick(Child<QPushButton>("bClear"), Qt::LeftButton);
    QCOMPARE(Box("Input")->toPlainText(), QString());
    Box("Input")->setFocus();
    QTest::keyClicks(Box("Input"), QStringLiteral("bx lr"));
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral("bx lr"));
    QTest::mouseClick(Convert(), Qt::LeftButton);  // disabled: no second compile

    QVERIFY(WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs));
    // The compile took the text that was there when Compile was pressed.
    QCOMPARE(Box("Output")->toPlainText(),
             QStringLiteral("023FE074 012FFF11\nE0000000 00000004\nE3A00001 00000000\n023FE074 E3520003"));
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral("bx lr"));
    QVERIFY(m_boxes.empty());
}

void TestWindowCompile::stagingFailureGoesToStandardErrorBox_data()
{
    QTest::addColumn<QString>("missingResource");  // empty: the images are all there
    QTest::addColumn<QString>("blockedFile");      // a folder in the place of this staged tool file
    QTest::addColumn<QString>("text");             // the box's text, or its start ("...")

    QTest::newRow("assembler image missing") << "ARMas" << "" << "Resource ARMas not found.";
    QTest::newRow("objcopy image missing") << "ARMobjcopy" << "" << "Resource ARMobjcopy not found.";
    QTest::newRow("assembler file cannot be created") << "" << "arm_as.exe" << "Cannot create file \"%1\". ...";
    QTest::newRow("objcopy file cannot be created") << "" << "arm_objcopy.exe" << "Cannot create file \"%1\". ...";
}

void TestWindowCompile::stagingFailureGoesToStandardErrorBox()
{
    QFETCH(QString, missingResource);
    QFETCH(QString, blockedFile);
    QFETCH(QString, text);

    // A first compile makes the work directory. A tool file can only be
    // blocked where the tools are staged as files.
    if (!blockedFile.isEmpty())
        m_form->Pipeline().SetToolPlacement(TToolPlacement::WorkDirectory);
    Box("Input")->setPlainText(QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    const QString listing = Box("Output")->toPlainText();
    m_form->ApplyLines({QStringLiteral("from the compile before")}, false);

    if (!missingResource.isEmpty())
        m_form->Pipeline().SetToolResources(std::make_shared<TTestToolResources>(TTestToolResources().Remove(missingResource)));
    QString blocked;
    if (!blockedFile.isEmpty()) {
        blocked = QDir(m_form->Pipeline().WorkDirectory()).filePath(blockedFile);
        QVERIFY(QDir().mkpath(blocked));
        text = text.arg(QDir::toNativeSeparators(blocked));
    }

    QTest::mouseClick(Convert(), Qt::LeftButton);
    QVERIFY(Convert()->isEnabled());
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].caption, QStringLiteral("Vendrel"));
    QCOMPARE(m_boxes[0].owner, m_form.get());
    if (text.endsWith(QStringLiteral("...")))
        QVERIFY2(m_boxes[0].text.startsWith(text.chopped(3)) && m_boxes[0].text.endsWith(u'.'),
                 qPrintable(m_boxes[0].text));
    else
        QCOMPARE(m_boxes[0].text, text);
    // No listing made: none left to copy.
    QCOMPARE(Box("Output")->toPlainText(), QString());
    // Staging comes before Errors is emptied: the lines of the compile before stay.
    QVERIFY(m_form->LinesText().contains(QStringLiteral("from the compile before")));

    // Once the cause is gone, Compile works again.
    m_form->Pipeline().SetToolResources(EmbeddedToolResources());
    if (!blocked.isEmpty())
        QVERIFY(QDir(blocked).removeRecursively());
    m_form->SetOutputText(QString());
    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(), listing);
    QCOMPARE(m_boxes.size(), std::size_t(1));
}

void TestWindowCompile::badInput_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expectedError");  // a line Errors must hold

    // Characters outside 8 bits cannot reach the assembler as they are; what
    // matters is that it runs, reports, and the window goes on.
    QTest::newRow("non-ASCII, Latin-1")
        << QString::fromUtf8("mov r0, #1 @ caf\u00e9\nb\u00e9 r0") << "src.s:8: Error: bad instruction";
    QTest::newRow("non-ASCII, beyond Latin-1")
        << QString::fromUtf8("@ \u65e5\u672c \u2713\nmov r0, #1\n\u0394 r1") << "src.s:9: Error: bad instruction";
    QTest::newRow("control characters")
        << QString::fromLatin1("mov r0, #1\n\x01\x02\x1b[31m\x7f") << "src.s:8: Error:";
    // About 1 MB of source with one bad line at its end.
    QTest::newRow("1 MB source") << Lines(QStringLiteral("add r0, r0, #1"), 70000) + QStringLiteral("\nfoo r0")
                                 << "src.s:70007: Error: bad instruction `foo r0'";
}

void TestWindowCompile::badInput()
{
    QFETCH(QString, source);
    QFETCH(QString, expectedError);

    Box("Input")->setPlainText(source);
    m_form->SetOutputText(QStringLiteral("C2000000 00000000"));
    QVERIFY(CompileAndWait());
    QVERIFY2(m_form->LinesText().contains(expectedError), qPrintable(m_form->LinesText().left(2000)));
    QCOMPARE(m_form->LinesText().split(u'\n').first(), QStringLiteral("src.s: Assembler messages:"));
    // No object file, so no image: the failure message, and Output emptied.
    QCOMPARE(Box("Output")->toPlainText(), QString());
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].text, QStringLiteral("An error has occured"));

    // The window goes on: the next compile works.
    Box("Input")->setPlainText(QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(),
             QStringLiteral("023FE074 012FFF11\nE0000000 00000004\nE3A00001 00000000\n023FE074 E3520003"));
    QCOMPARE(m_boxes.size(), std::size_t(1));
}

void TestWindowCompile::pastedBinaryJunk()
{
    QByteArray junk;
    for (int round = 0; round < 64; ++round) {
        for (int byte = 0; byte < 256; ++byte)
            junk.append(char((byte * 37 + round) & 0xFF));
    }
    auto* data = new QMimeData;  // the clipboard takes it over
    data->setText(QString::fromLatin1(junk));
    QGuiApplication::clipboard()->setMimeData(data);

    QPlainTextEdit* input = Box("Input");
    input->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), input);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(input->document()->characterCount() > 1000);

    QVERIFY(CompileAndWait());
    QVERIFY(m_form->LinesText().startsWith(QStringLiteral("src.s: Assembler messages:\n")));
    QVERIFY(m_form->LinesText().contains(QStringLiteral(": Error: ")));
    QCOMPARE(Box("Output")->toPlainText(), QString());
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].text, QStringLiteral("An error has occured"));
}

VENDREL_GUI_TEST_MAIN(TestWindowCompile)

#include "tst_windowcompile.moc"
