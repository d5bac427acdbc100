// Compiles through the main window that end other than with a listing of new
// code: stopped by Esc, refused for their size, failed, and the listings that
// a style change makes from the last image without assembling again.

#include "MainWindowTestBase.h"

#include "app/Application.h"
#include "app/MainForm.h"
#include "app/MessageBox.h"
#include "pipeline/CompilePipeline.h"
#include "pipeline/DosCommand.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kCompileTimeoutMs = 120000;

const QString kArdsListing =
    QStringLiteral("023FE074 012FFF11\nE0000000 00000004\nE3A00001 00000000\n023FE074 E3520003");
const QString kNitroListing = QStringLiteral("C2000000 00000004\nE3A00001 00000000");
const QString kAnimalCrossingListing =
    QStringLiteral("023FF090 012FFF11\nE0000000 00000004\nE3A00001 00000000\n023FF090 E3520003");

long PeakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

class TestWindowCompileEnds : public TMainWindowTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void escStopsACompileWaitingOnAFifo();
    void escWithoutACompileDoesNothing();
    void imageFarOverTheLimitIsRefusedUnread();
    void styleChangeListsTheLastImageAtOnce();
    void incbinFromTheCurrentDirectory();

private:
    QPlainTextEdit* Box(const char* name) const { return Child<QPlainTextEdit>(name); }
    bool CompileAndWait();
};

void TestWindowCompileEnds::init()
{
    QVERIFY(OpenMainWindow(cdFresh));
}

void TestWindowCompileEnds::cleanup()
{
    QCOMPARE(CloseMainWindow(), QStringList());
}

bool TestWindowCompileEnds::CompileAndWait()
{
    QTest::mouseClick(Convert(), Qt::LeftButton);
    if (Convert()->isEnabled())
        return false;
    return QTest::qWaitFor([this] { return Convert()->isEnabled(); }, kCompileTimeoutMs);
}

void TestWindowCompileEnds::escStopsACompileWaitingOnAFifo()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString fifo = scratch.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    Box("Input")->setPlainText(QStringLiteral(".warning \"waiting\"\n.include \"%1\"").arg(fifo));
    m_form->SetOutputText(QStringLiteral("C2000000 00000000"));
    QTest::mouseClick(Convert(), Qt::LeftButton);
    QVERIFY(!Convert()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_form->LinesText().contains(QStringLiteral("Warning: waiting")), 10000);
    // The assembler waits for a writer that never comes: the compile goes on.
    QVERIFY(m_form->DosCommand1().IsRunning());
    QVERIFY(!Convert()->isEnabled());

    Box("Input")->setFocus();
    QTest::keyClick(Box("Input"), Qt::Key_Escape);
    QVERIFY(Convert()->isEnabled());
    QVERIFY(!m_form->DosCommand1().IsRunning());
    const QStringList lines = m_form->LinesText().split(u'\n');
    QCOMPARE(lines.last(), TCompilePipeline::kStoppedLine);
    QVERIFY(lines.contains(QStringLiteral("src.s:7: Warning: waiting")));
    QCOMPARE(Box("Output")->toPlainText(), QString());
    QVERIFY(m_boxes.empty());
    // The source is still there, and the next compile works.
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral(".warning \"waiting\"\n.include \"%1\"").arg(fifo));
    Box("Input")->setPlainText(QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(), kArdsListing);
}

void TestWindowCompileEnds::escWithoutACompileDoesNothing()
{
    Box("Input")->setPlainText(QStringLiteral("mov r0, #1\n.warning \"note\""));
    QVERIFY(CompileAndWait());
    const QString errors = m_form->LinesText();
    QCOMPARE(Box("Output")->toPlainText(), kArdsListing);

    for (const char* box : {"Input", "Output", "Errors"}) {
        Box(box)->setFocus();
        QTest::keyClick(Box(box), Qt::Key_Escape);
    }
    QTest::keyClick(Convert(), Qt::Key_Escape);
    QCOMPARE(Box("Output")->toPlainText(), kArdsListing);
    QCOMPARE(m_form->LinesText(), errors);
    QVERIFY(Convert()->isEnabled());
    QVERIFY(m_form->isVisible());
    QVERIFY(m_boxes.empty());
}

// 256 MiB of zeros: refused with a message before a byte of it is read.
void TestWindowCompileEnds::imageFarOverTheLimitIsRefusedUnread()
{
    const long peakBefore = PeakResidentKiB();
    Box("Input")->setPlainText(QStringLiteral(".space 0x10000000"));
    m_form->SetOutputText(kArdsListing);
    QVERIFY(CompileAndWait());

    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].caption, QStringLiteral("Error"));
    QCOMPARE(m_boxes[0].text,
             QStringLiteral("The assembled code is 268435456 bytes long, more than the limit of 1048576 bytes"));
    QCOMPARE(Box("Output")->toPlainText(), QString());
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral(".space 0x10000000"));
    QCOMPARE(m_form->LinesText(), QString());
    // The window's own memory grew by far less than the image.
    const long grownKiB = PeakResidentKiB() - peakBefore;
    qInfo("peak resident memory grew by %ld KiB for a %d KiB image", grownKiB, 256 * 1024);
    QVERIFY2(grownKiB < 32 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grownKiB)));
    QVERIFY(Convert()->isEnabled());
}

void TestWindowCompileEnds::styleChangeListsTheLastImageAtOnce()
{
    // Before any listing: nothing happens.
    m_form->SetOutputText(QStringLiteral("typed by hand"));
    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("typed by hand"));
    QTest::mouseClick(Child<QRadioButton>("RadioButton1"), Qt::LeftButton);

    Box("Input")->setPlainText(QStringLiteral("mov r0, #1"));
    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(), kArdsListing);

    // At once, without assembling again: the source changed meanwhile, and
    // the listing is still of the code that was compiled.
    Box("Input")->setPlainText(QStringLiteral("mov r0, #2"));
    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    QCOMPARE(Box("Output")->toPlainText(), kNitroListing);
    QVERIFY(Convert()->isEnabled());
    QVERIFY(!m_form->DosCommand1().IsRunning());
    QTest::mouseClick(Child<QRadioButton>("mCode"), Qt::LeftButton);
    QCOMPARE(Box("Output")->toPlainText(), kAnimalCrossingListing);
    // Keys move the selection too.
    Child<QRadioButton>("mCode")->setFocus();
    QTest::keyClick(Child<QRadioButton>("mCode"), Qt::Key_Up);
    QVERIFY(Child<QRadioButton>("RadioButton1")->isChecked());
    QCOMPARE(Box("Output")->toPlainText(), kArdsListing);

    // After a failed compile: Output is empty and stays so.
    Box("Input")->setPlainText(QStringLiteral("mov r0"));
    QVERIFY(CompileAndWait());
    QCOMPARE(Box("Output")->toPlainText(), QString());
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QTest::mouseClick(Child<QRadioButton>("ttCode"), Qt::LeftButton);
    QCOMPARE(Box("Output")->toPlainText(), QString());
}

void TestWindowCompileEnds::incbinFromTheCurrentDirectory()
{
    QFile data(QDir::current().filePath(QStringLiteral("data.bin")));
    QVERIFY(data.open(QIODevice::WriteOnly));
    QCOMPARE(data.write("\x78\x56\x34\x12", 4), qint64(4));
    data.close();

    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    Box("Input")->setPlainText(QStringLiteral(".incbin \"data.bin\""));
    QVERIFY(CompileAndWait());
    QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front().text));
    QCOMPARE(Box("Output")->toPlainText(), QStringLiteral("C2000000 00000004\n12345678 00000000"));
    QVERIFY(data.remove());
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TestWindowCompileEnds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowcompileends.moc"
