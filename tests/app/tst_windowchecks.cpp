// A code the checks warn about, compiled through the main window: the finding
// at the end of Errors, where a double click leads to the line, and the
// listing in Output all the same.
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/MessageBox.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <memory>
#include <vector>

class TestWindowChecks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findingInErrorsListingInOutput();

private:
    template <typename T>
    T* Child(const char* name) const
    {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* Box(const char* name) const { return Child<QPlainTextEdit>(name); }

    std::unique_ptr<TForm1> m_form;
    std::vector<TMessageBoxRequest> m_boxes;
};

void TestWindowChecks::init()
{
    m_boxes.clear();
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) { m_boxes.push_back(request); });
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestWindowChecks::cleanup()
{
    m_form.reset();
    SetMessageBoxHandler({});
}

void TestWindowChecks::findingInErrorsListingInOutput()
{
    const QString input = QStringLiteral("mov r0, #1\nbl 0x02001000\nbx lr");
    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    Box("Input")->setPlainText(input);
    QPushButton* convert = Child<QPushButton>("Convert");
    QTest::mouseClick(convert, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([convert] { return convert->isEnabled(); }, 60000));

    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("C2000000 0000000C\nE3A00001 EBFFFFFE\nE12FFF1E 00000000"));
    QPlainTextEdit* errorBox = Box("Errors");
    const QStringList errors = errorBox->toPlainText().split(u'\n');
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("src.s:8: warning: the branch to 0x02001000")), qPrintable(errors[0]));
    QVERIFY(m_boxes.empty());

    // A double click on the finding selects the line it names.
    const QTextBlock block = errorBox->document()->findBlockByNumber(0);
    errorBox->verticalScrollBar()->setValue(0);
    const QPoint at = errorBox->cursorRect(QTextCursor(block)).center() + QPoint(4, 0);
    QTest::mouseDClick(errorBox->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(QApplication::focusWidget(), Box("Input"));
    QCOMPARE(Box("Input")->textCursor().selectedText(), QStringLiteral("bl 0x02001000"));
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TestWindowChecks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowchecks.moc"
