// A code the checks warn about, compiled through the main window: the finding
// at the end of Errors, where a double click leads to the line, and the
// listing in Output all the same.
#include "MainWindowTestBase.h"
#include "app/MainForm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

class TestWindowChecks : public TMainWindowTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findingInErrorsListingInOutput();

private:
    QPlainTextEdit* Box(const char* name) const { return Child<QPlainTextEdit>(name); }

};

void TestWindowChecks::init()
{
    QVERIFY(OpenMainWindow());
}

void TestWindowChecks::cleanup()
{
    CloseMainWindow();
}

void TestWindowChecks::findingInErrorsListingInOutput()
{
    const QString input = QStringLiteral("mov r0, #1\nbl 0x02001000\nbx lr");
    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    Box("Input")->setPlainText(input);
    QPushButton* convert = Child<QPushButton>("Convert");
    QTest::mouseClick(convert, Qt::LeftButton);
    QVERIFY(WaitUntilCompileEnabled(*convert, 60000));

    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("C2000000 0000000C\nE3A00001 EBFFFFFE\nE12FFF1E 00000000"));
    QPlainTextEdit* errorBox = Box("Errors");
    const QStringList errors = errorBox->toPlainText().split(u'\n');
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("src.s:8: warning: the branch to 0x02001000")), qPrintable(errors[0]));
    QVERIFY(m_boxes.empty());

    // A double click on the finding selects the line it names.
    errorBox->verticalScrollBar()->setValue(0);
    const QPoint at = errorBox->cursorRect(ShownLineStart(*errorBox, 0)).center() + QPoint(4, 0);
    QTest::mouseDClick(errorBox->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(QApplication::focusWidget(), Box("Input"));
    QCOMPARE(Box("Input")->textCursor().selectedText(), QStringLiteral("bl 0x02001000"));
}

VENDREL_GUI_TEST_MAIN(TestWindowChecks)

#include "tst_windowchecks.moc"
