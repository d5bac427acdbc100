// The window's cheat-file commands, with the dialogs answered in place of a
// user: "Add Code to Cheat File…" in Output's edit menu puts the listing into
// the chosen file (made when missing; a broken file gets the error box and is
// left as it was), and Input's Open takes a cheat file, whose chosen code goes
// through Paste Code as Assembly.
#include "GuiTestBase.h"
#include "TestFiles.h"

#include "app/CheatFileDialogs.h"
#include "app/FileDialog.h"
#include "app/MainForm.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// mov r0, #1 / bx lr, in the ARDS style.
const QString kListing =
    QStringLiteral("023FE074 012FFF11\r\nE0000000 00000008\r\nE3A00001 E12FFF1E\r\n023FE074 E3520003");

}  // namespace

class TestCheatFileMenu : public TGuiTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addCodeShowsOverOutputOnly();
    void addCodeWritesTheFile_data();
    void addCodeWritesTheFile();
    void cancelledAddLeavesNoFile();
    void openTakesACodeFromACheatFile();
    void openAsksForTheGameOfADatabase();
    void openRefusesABrokenCheatFile();

private:
    template <typename T>
    T* Child(const QString& name) const
    {
        return m_form->findChild<T*>(name);
    }
    QPlainTextEdit* Box(const char* name) const { return Child<QPlainTextEdit>(QString::fromLatin1(name)); }
    QAction* AddCode() const { return Child<QAction>(QStringLiteral("EditAddCodeToCheatFile1")); }

    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
    std::vector<TAddCodeRequest> m_addRequests;
    std::vector<TPickCodeRequest> m_pickRequests;
};

void TestCheatFileMenu::init()
{
    QVERIFY(m_dir.isValid());
    CaptureMessageBoxes();
    m_addRequests.clear();
    m_pickRequests.clear();
    m_form = std::make_unique<TForm1>();
    QVERIFY(ShowActive(*m_form));
}

void TestCheatFileMenu::cleanup()
{
    SetAddCodeDialogHandler({});
    SetPickCodeDialogHandler({});
    SetFileDialogHandler({});
    m_form.reset();
    ReleaseMessageBoxes();
}

void TestCheatFileMenu::addCodeShowsOverOutputOnly()
{
    QVERIFY(AddCode());
    QVERIFY(!AddCode()->isEnabled());  // nothing to add yet
    Box("Output")->setPlainText(kListing);
    QVERIFY(AddCode()->isEnabled());
    auto* menu = Child<QMenu>(QStringLiteral("PopupMenu1"));
    FocusAndWait(Box("Output"));
    emit menu->aboutToShow();
    QVERIFY(AddCode()->isVisible());
    FocusAndWait(Box("Input"));
    emit menu->aboutToShow();
    QVERIFY(!AddCode()->isVisible());
}

void TestCheatFileMenu::addCodeWritesTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before");  // empty: no file yet
    QTest::addColumn<QByteArray>("after");   // empty: the file is refused and stays as it was
    QTest::addColumn<QString>("error");
    QTest::newRow("a new .mch") << QStringLiteral("new.mch") << QByteArray()
                                << QByteArray("CAT 0 Speed\n\nCODE 1 Jump\n023FE074 012FFF11\nE0000000 00000008\n"
                                              "E3A00001 E12FFF1E\n023FE074 E3520003\n\n")
                                << QString();
    QTest::newRow("into a folder of a .mch")
        << QStringLiteral("old.mch") << QByteArray("CAT 0 Speed\n\nCODE 0 Run\n02000000 00000001\n\n")
        << QByteArray("CAT 0 Speed\n\nCODE 0 Run\n02000000 00000001\n\nCODE 1 Jump\n023FE074 012FFF11\n"
                      "E0000000 00000008\nE3A00001 E12FFF1E\n023FE074 E3520003\n\n")
        << QString();
    QTest::newRow("a broken .mch") << QStringLiteral("broken.mch") << QByteArray("CODE 1 Run\n02000000 00000001\n")
                                   << QByteArray() << QStringLiteral("line 1");
}

void TestCheatFileMenu::addCodeWritesTheFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, error);
    const QString path = m_dir.filePath(file);
    if (!before.isEmpty())
        QVERIFY(WriteFile(path, before));
    SetAddCodeDialogHandler([this, path](const TAddCodeRequest& request) {
        m_addRequests.push_back(request);
        TAddCodeChoice choice;
        choice.File = path;
        choice.GameId = QStringLiteral("VNDE");
        choice.Name = QStringLiteral("Jump");
        choice.Folder = QStringLiteral("Speed");
        return std::optional<TAddCodeChoice>(choice);
    });
    Box("Output")->setPlainText(kListing);
    FocusAndWait(Box("Output"));
    AddCode()->trigger();
    // Written on a thread of its own: the item is off until the file is done.
    QVERIFY(!AddCode()->isEnabled());
    QTRY_VERIFY(AddCode()->isEnabled());
    QCOMPARE(m_addRequests.size(), std::size_t(1));
    QCOMPARE(m_addRequests[0].owner, m_form.get());
    if (error.isEmpty()) {
        QVERIFY(m_boxes.empty());
        QCOMPARE(ReadAll(path), after);
    } else {
        QCOMPARE(m_boxes.size(), std::size_t(1));
        QVERIFY2(m_boxes[0].text.contains(error), qPrintable(m_boxes[0].text));
        QVERIFY(m_boxes[0].text.contains(file));
        QCOMPARE(ReadAll(path), before);
    }
}

void TestCheatFileMenu::cancelledAddLeavesNoFile()
{
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    SetAddCodeDialogHandler([](const TAddCodeRequest&) { return std::optional<TAddCodeChoice>(); });
    Box("Output")->setPlainText(kListing);
    AddCode()->trigger();
    QVERIFY(m_boxes.empty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void TestCheatFileMenu::openTakesACodeFromACheatFile()
{
    const QString path = m_dir.filePath(QStringLiteral("codes.dct"));
    QVERIFY(WriteFile(path, "Serial=NTR-VNDE-USA\nAR 1 0200000000000001 ;Plain\n"
                            "AR 0 023FF090012FFF11,E000000000000008,E3A00001E12FFF1E,023FF090E3520003 ;Jump\n"));
    SetFileDialogHandler([path](const TFileDialogRequest&) { return path; });
    SetPickCodeDialogHandler([this](const TPickCodeRequest& request) {
        m_pickRequests.push_back(request);
        return std::optional<int>(1);
    });
    Box("Input")->setPlainText(QStringLiteral("kept for Undo"));
    Child<QAction>(QStringLiteral("FileOpen1"))->trigger();
    QCOMPARE(m_pickRequests.size(), std::size_t(1));
    QCOMPARE(m_pickRequests[0].codes, (QStringList{QStringLiteral("Plain"), QStringLiteral("Jump")}));
    QCOMPARE(m_pickRequests[0].label, QStringLiteral("Code from %1:").arg(QDir::toNativeSeparators(path)));
    QVERIFY(m_boxes.empty());
    const QString input = Box("Input")->toPlainText();
    QVERIFY2(input.contains(QLatin1String("mov   r0, #1")), qPrintable(input));
    QVERIFY(Child<QRadioButton>(QStringLiteral("mCode"))->isChecked());
    Box("Input")->undo();
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral("kept for Undo"));
}

void TestCheatFileMenu::openAsksForTheGameOfADatabase()
{
    const QString path = m_dir.filePath(QStringLiteral("cheats.xml"));
    QVERIFY(WriteFile(path, "<codelist>\n<game><name>One</name><gameid>AAAE 00000001</gameid>\n"
                            "<cheat><name>First</name><codes>02000000 00000001</codes></cheat></game>\n"
                            "<game><name>Two</name><gameid>BBBE 00000002</gameid>\n<folder><name>Speed</name>\n"
                            "<cheat><name>Jump</name><codes>C2000000 00000008 E3A00001 E12FFF1E</codes></cheat>\n"
                            "</folder></game>\n</codelist>\n"));
    SetFileDialogHandler([path](const TFileDialogRequest&) { return path; });
    SetPickCodeDialogHandler([this](const TPickCodeRequest& request) {
        m_pickRequests.push_back(request);
        return std::optional<int>(m_pickRequests.size() == 1 ? 1 : 0);
    });
    Child<QAction>(QStringLiteral("FileOpen1"))->trigger();
    QCOMPARE(m_pickRequests.size(), std::size_t(2));
    QCOMPARE(m_pickRequests[0].codes, (QStringList{QStringLiteral("AAAE One"), QStringLiteral("BBBE Two")}));
    QVERIFY(m_pickRequests[0].label.startsWith(QLatin1String("Game from ")));
    QCOMPARE(m_pickRequests[1].codes, QStringList{QStringLiteral("Speed / Jump")});
    QVERIFY(m_boxes.empty());
    QVERIFY(Box("Input")->toPlainText().contains(QLatin1String("mov   r0, #1")));
    QVERIFY(Child<QRadioButton>(QStringLiteral("nCode"))->isChecked());
}

void TestCheatFileMenu::openRefusesABrokenCheatFile()
{
    const QString path = m_dir.filePath(QStringLiteral("broken.mch"));
    QVERIFY(WriteFile(path, "CAT Speed\nCODE 1 Jump\nnot a line\n"));
    SetFileDialogHandler([path](const TFileDialogRequest&) { return path; });
    SetPickCodeDialogHandler([this](const TPickCodeRequest& request) {
        m_pickRequests.push_back(request);
        return std::optional<int>(0);
    });
    Box("Input")->setPlainText(QStringLiteral("unchanged"));
    Child<QAction>(QStringLiteral("FileOpen1"))->trigger();
    QVERIFY(m_pickRequests.empty());
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QVERIFY2(m_boxes[0].text.contains(QLatin1String("line 3")), qPrintable(m_boxes[0].text));
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral("unchanged"));
}

VENDREL_GUI_TEST_MAIN(TestCheatFileMenu)
#include "tst_cheatfilemenu.moc"
