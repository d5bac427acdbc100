// Ctrl+Return (either Return key) and F5 press Compile from anywhere in the
// main window, and only while Compile is enabled. Real compiles.
#include "MainWindowTestBase.h"
#include "app/MainForm.h"
#include "pipeline/DosCommand.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Upper limit in milliseconds, two minutes, for each wait on a compile; it bounds a wait that
// fails and is no fixed delay.
constexpr int kCompileTimeoutMs = 120000;
// Whole text expected in Output after compiling the one line `mov r0, #1`. It is compared exactly,
// so spacing and line breaks count. E3A00001 in the third row is the ARM encoding of that
// instruction; another source line would need another listing.
const QString kListing = QStringLiteral("023FE074 012FFF11\nE0000000 00000004\nE3A00001 00000000\n023FE074 E3520003");

}  // namespace

class TestCompileKeys : public TMainWindowTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysPressCompile_data();
    void keysPressCompile();
    void nothingWhileCompiling_data();
    void nothingWhileCompiling();
    void nothingWhileCompileIsDisabled();

private:
    // Sends the key to the focused control, never to Convert, so a click counted afterwards must
    // have come by way of the key.
    void Press(QWidget* focus, QKeyCombination keys);

};

void TestCompileKeys::init()
{
    QVERIFY(OpenMainWindow(cdFresh));
}

void TestCompileKeys::cleanup()
{
    CloseMainWindow();
}

void TestCompileKeys::Press(QWidget* focus, QKeyCombination keys)
{
    FocusAndWait(focus);
    QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
}

void TestCompileKeys::keysPressCompile_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QString>("focus");

    // Qt tells the main Return key from the keypad's Enter, which also carries KeypadModifier, so
    // each has its own entry. Three keys times six focus controls make 18 rows, and each row runs
    // a real compile.
    const std::pair<const char*, QKeyCombination> keys[] = {
        {"Ctrl+Return", Qt::CTRL | Qt::Key_Return},
        {"Ctrl+Enter (keypad)", QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)},
        {"F5", QKeyCombination(Qt::Key_F5)},
    };
    for (const auto& [keyName, combination] : keys) {
        for (const char* focus : {"Input", "Output", "Errors", "Convert", "bClear", "RadioButton1"})
            QTest::addRow("%s in %s", keyName, focus) << combination << QString::fromLatin1(focus);
    }
}

void TestCompileKeys::keysPressCompile()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, focus);

    Input()->setPlainText(QStringLiteral("mov r0, #1"));
    // Created after the text is set and before the key is pressed, so it counts just the clicks
    // this press causes. The count is read with no wait in between: the click has to happen while
    // the key event is handled.
    QSignalSpy clicked(Convert(), &QPushButton::clicked);
    Press(Child<QWidget>(focus), keys);
    QCOMPARE(clicked.size(), 1);
    // The listing can be read only once the compile has ended, which shows as Compile being
    // enabled again.
    QVERIFY(WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs));
    QCOMPARE(Child<QPlainTextEdit>(QStringLiteral("Output"))->toPlainText(), kListing);
    // The key is not typed as well.
    QCOMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1"));
    // With the focus on a radio button, the key must start the compile and leave the choice as it
    // was.
    QVERIFY(Child<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
    QVERIFY(m_boxes.empty());
}

void TestCompileKeys::nothingWhileCompiling_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Ctrl+Return") << (Qt::CTRL | Qt::Key_Return);
    QTest::newRow("F5") << QKeyCombination(Qt::Key_F5);
}

void TestCompileKeys::nothingWhileCompiling()
{
    QFETCH(QKeyCombination, keys);

    // Enough lines that the assembler is still at work when the keys come.
    QStringList lines;
    // Each line yields one warning, which keeps the assembler busy without stopping it.
    for (int i = 0; i < 60000; ++i)
        lines << QStringLiteral(".warning \"w\"");
    lines << QStringLiteral("mov r0, #1") << QStringLiteral("bx lr");
    const QString source = lines.join(u'\n');
    Input()->setPlainText(source);

    QSignalSpy clicked(Convert(), &QPushButton::clicked);
    Press(Input(), keys);
    QCOMPARE(clicked.size(), 1);
    // These two checks hold up the rest of the test: had the compile already ended, the presses
    // below would rightly start another and prove nothing.
    QVERIFY(!Convert()->isEnabled());
    QVERIFY(m_form->DosCommand1().IsRunning());
    Press(Input(), keys);
    Press(Child<QWidget>(QStringLiteral("bClear")), keys);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(Input()->toPlainText(), source);

    QVERIFY(WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs));
    // Counted again after the end, so that a press held back during the compile and acted on late
    // would show as a second click.
    QCOMPARE(clicked.size(), 1);
    // 60001 is the assembler's heading line plus 60000 warnings; the two instructions at the end
    // add no message.
    QCOMPARE(ShownLines(*Child<QPlainTextEdit>(QStringLiteral("Errors"))).size(), 60001);

    // Once the compile has ended, the key works again.
    Input()->setPlainText(QStringLiteral("mov r0, #1"));
    Press(Input(), keys);
    // The spy has counted since before the first compile, hence 2 and not 1.
    QCOMPARE(clicked.size(), 2);
    QVERIFY(WaitUntilCompileEnabled(*Convert(), kCompileTimeoutMs));
    QCOMPARE(Child<QPlainTextEdit>(QStringLiteral("Output"))->toPlainText(), kListing);
    QVERIFY(m_boxes.empty());
}

void TestCompileKeys::nothingWhileCompileIsDisabled()
{
    Input()->setPlainText(QStringLiteral("mov r0, #1"));
    // Disables Compile with no compile running, so here the disabled state alone has to stop the
    // keys.
    m_form->SetCompileEnabled(false);
    QSignalSpy clicked(Convert(), &QPushButton::clicked);
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter),
                                       QKeyCombination(Qt::Key_F5)}) {
        Press(Input(), keys);
        Press(Child<QWidget>(QStringLiteral("Output")), keys);
    }
    // Runs whatever the six presses may have queued before the counts are read; without it a
    // delayed click could be missed.
    QVERIFY(DispatchPostedEvents());
    QCOMPARE(clicked.size(), 0);
    QVERIFY(!m_form->DosCommand1().IsRunning());
    QCOMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1"));
    QCOMPARE(Child<QPlainTextEdit>(QStringLiteral("Output"))->toPlainText(), QString());
}

VENDREL_GUI_TEST_MAIN(TestCompileKeys)

#include "tst_compilekeys.moc"
