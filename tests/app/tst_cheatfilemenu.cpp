// The window's cheat-file commands, with the dialogs answered in place of a
// user: "Add Code to Cheat File…" in Output's edit menu puts the listing into
// the chosen file (made when missing; a broken file gets the error box and is
// left as it was), and Input's Open takes a cheat file, whose chosen code goes
// through Paste Code as Assembly. Both read a file on a thread of its own: the
// window's events go on while a 50 MB database is read, and a window closed or
// a dialog cancelled meanwhile drops the read.
#include "CheatFileFixtures.h"
#include "GuiTestBase.h"
#include "TestFiles.h"

#include "app/AddCodeDialog.h"
#include "app/CheatFileDialogs.h"
#include "app/FileDialog.h"
#include "app/MainForm.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

// mov r0, #1 / bx lr, in the ARDS style.
const QString kListing =
    QStringLiteral("023FE074 012FFF11\r\nE0000000 00000008\r\nE3A00001 E12FFF1E\r\n023FE074 E3520003");

// Counts the passes of the event loop: a zero timer fires once in each.
class TLoopTicks {
public:
    TLoopTicks()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(0);
    }
    int Ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

bool ShowsBusyCursor()
{
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

// What a read dropped meanwhile could still deliver: the pool's reads ended,
// their results posted and handled.
void FinishDroppedReads()
{
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(0);
}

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
    void openReadsADatabaseWhileTheWindowRuns();
    void openDroppedMeanwhile_data();
    void openDroppedMeanwhile();
    void addCodeDialogReadsGamesWhileItRuns_data();
    void addCodeDialogReadsGamesWhileItRuns();
    void addCodeDialogCancelledWhileReading();
    void addCodeDialogKeepsARomReadMeanwhile();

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
    FinishDroppedReads();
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
    QVERIFY(m_pickRequests.empty());  // read on a thread, picked once read
    QTRY_COMPARE(m_pickRequests.size(), std::size_t(1));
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
    QTRY_COMPARE(m_pickRequests.size(), std::size_t(2));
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
    QTRY_COMPARE(m_boxes.size(), std::size_t(1));
    QVERIFY(m_pickRequests.empty());
    QVERIFY2(m_boxes[0].text.contains(QLatin1String("line 3")), qPrintable(m_boxes[0].text));
    QCOMPARE(Box("Input")->toPlainText(), QStringLiteral("unchanged"));
}

void TestCheatFileMenu::openReadsADatabaseWhileTheWindowRuns()
{
    constexpr int kGames = 11000;  // about 50 MB
    const QString path = m_dir.filePath(QStringLiteral("cheats.xml"));
    QVERIFY(WriteFile(path, cheatfixtures::CheatsXmlDatabase(kGames, 40, 6)));
    SetFileDialogHandler([path](const TFileDialogRequest&) { return path; });
    TLoopTicks loop;
    int ticksWhenRead = -1;
    SetPickCodeDialogHandler([this, &loop, &ticksWhenRead](const TPickCodeRequest& request) {
        m_pickRequests.push_back(request);
        if (m_pickRequests.size() == 1) {
            ticksWhenRead = loop.Ticks();
            return std::optional<int>(kGames - 1);
        }
        return std::optional<int>(3);
    });
    const int ticksBefore = loop.Ticks();
    Child<QAction>(QStringLiteral("FileOpen1"))->trigger();
    QVERIFY(m_pickRequests.empty());
    QVERIFY(ShowsBusyCursor());
    QTRY_COMPARE_WITH_TIMEOUT(m_pickRequests.size(), std::size_t(2), 60000);
    // The loop went on turning between Open and the file's games.
    QVERIFY2(ticksWhenRead > ticksBefore, qPrintable(QStringLiteral("%1 ticks").arg(ticksWhenRead - ticksBefore)));
    QVERIFY(!ShowsBusyCursor());
    QCOMPARE(m_pickRequests[0].codes.size(), kGames);
    QCOMPARE(m_pickRequests[1].codes.value(3), QStringLiteral("Folder / Code 3"));
    QVERIFY(m_boxes.empty());
    const QString input = Box("Input")->toPlainText();
    // The six words of the fixture's codes, the last 02000014.
    QVERIFY2(input.contains(QLatin1String("andeq r0, r0, #0x14")), qPrintable(input));
}

void TestCheatFileMenu::openDroppedMeanwhile_data()
{
    QTest::addColumn<bool>("closeWindow");  // else another file is opened
    QTest::newRow("the window closed") << true;
    QTest::newRow("another file opened") << false;
}

void TestCheatFileMenu::openDroppedMeanwhile()
{
    QFETCH(bool, closeWindow);
    const QString large = m_dir.filePath(QStringLiteral("large.xml"));
    QVERIFY(WriteFile(large, cheatfixtures::CheatsXmlDatabase(2000, 40, 6)));
    const QString small = m_dir.filePath(QStringLiteral("small.dct"));
    QVERIFY(WriteFile(small, "Serial=NTR-VNDE-USA\nAR 1 0200000000000001 ;Plain\n"));
    QString next = large;
    SetFileDialogHandler([&next](const TFileDialogRequest&) { return next; });
    SetPickCodeDialogHandler([this](const TPickCodeRequest& request) {
        m_pickRequests.push_back(request);
        return std::optional<int>(0);
    });
    Child<QAction>(QStringLiteral("FileOpen1"))->trigger();
    QVERIFY(ShowsBusyCursor());
    if (closeWindow) {
        m_form.reset();
    } else {
        next = small;
        Child<QAction>(QStringLiteral("FileOpen1"))->trigger();
    }
    FinishDroppedReads();
    QVERIFY(!ShowsBusyCursor());
    QVERIFY(m_boxes.empty());
    if (closeWindow) {
        QVERIFY(m_pickRequests.empty());
    } else {
        QTRY_COMPARE(m_pickRequests.size(), std::size_t(1));
        QCOMPARE(m_pickRequests[0].codes, QStringList{QStringLiteral("Plain")});
    }
}

void TestCheatFileMenu::addCodeDialogReadsGamesWhileItRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<int>("games");
    // About 50 MB each.
    QTest::newRow("usrcheat.dat") << QStringLiteral("usrcheat.dat") << cheatfixtures::UsrCheatDatabase(20000, 50, 8)
                                  << 20000;
    QTest::newRow("cheats.xml") << QStringLiteral("cheats.xml") << cheatfixtures::CheatsXmlDatabase(11000, 40, 6)
                                << 11000;
}

void TestCheatFileMenu::addCodeDialogReadsGamesWhileItRuns()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, database);
    QFETCH(int, games);
    const QString path = m_dir.filePath(name);
    QVERIFY(WriteFile(path, database));
    database.clear();
    TAddCodeRequest request;
    request.owner = m_form.get();
    TAddCodeDialog dialog(request);
    dialog.show();
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("FileEdit"));
    auto* game = dialog.findChild<QComboBox*>(QStringLiteral("GameBox"));
    auto* info = dialog.findChild<QLabel*>(QStringLiteral("GameInfo"));
    auto* ok = dialog.findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"))->button(QDialogButtonBox::Ok);
    auto* reading = dialog.findChild<TCheatFileReading*>(QStringLiteral("GameReading"));
    QVERIFY(file && game && info && ok && reading);
    TLoopTicks loop;
    int ticksWhenRead = -1;
    connect(reading, &TCheatFileReading::Finished, this, [&loop, &ticksWhenRead] { ticksWhenRead = loop.Ticks(); });
    dialog.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Jump"));
    game->setEditText(QString::fromLatin1(cheatfixtures::GameId(games - 1)));
    file->setText(path);
    const int ticksBefore = loop.Ticks();
    emit file->editingFinished();
    // Reading: said so, the games not there yet, nothing to choose or accept.
    QVERIFY2(info->text().startsWith(QLatin1String("Reading ")), qPrintable(info->text()));
    QVERIFY(!game->isEnabled());
    QCOMPARE(game->count(), 0);
    QVERIFY(!ok->isEnabled());
    QVERIFY(ShowsBusyCursor());
    QTRY_VERIFY_WITH_TIMEOUT(game->isEnabled(), 60000);
    QVERIFY2(ticksWhenRead > ticksBefore, qPrintable(QStringLiteral("%1 ticks").arg(ticksWhenRead - ticksBefore)));
    QVERIFY(!ShowsBusyCursor());
    QCOMPARE(game->count(), games);
    QVERIFY(info->text().isEmpty());
    QVERIFY(ok->isEnabled());
    // The game typed before the read is the file's, with its CRC and title.
    const TAddCodeChoice choice = dialog.Choice();
    QCOMPARE(choice.GameId, QString::fromLatin1(cheatfixtures::GameId(games - 1)));
    game->setCurrentIndex(games - 1);
    QCOMPARE(dialog.Choice().Crc, std::optional<std::uint32_t>(0x10000000u + std::uint32_t(games - 1)));
    QCOMPARE(dialog.Choice().Title, QStringLiteral("Game %1").arg(games - 1));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("FolderBox"))->findText(QStringLiteral("Folder")), 1);
}

void TestCheatFileMenu::addCodeDialogCancelledWhileReading()
{
    const QString path = m_dir.filePath(QStringLiteral("cheats.xml"));
    QVERIFY(WriteFile(path, cheatfixtures::CheatsXmlDatabase(2000, 40, 6)));
    TAddCodeRequest request;
    request.owner = m_form.get();
    auto dialog = std::make_unique<TAddCodeDialog>(request);
    dialog->show();
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("FileEdit"));
    int results = 0;
    connect(dialog->findChild<TCheatFileReading*>(QStringLiteral("GameReading")), &TCheatFileReading::Finished, this,
            [&results] { ++results; });
    file->setText(path);
    emit file->editingFinished();
    QVERIFY(ShowsBusyCursor());
    dialog->reject();
    dialog.reset();
    FinishDroppedReads();
    QCOMPARE(results, 0);
    QVERIFY(!ShowsBusyCursor());
    QVERIFY(m_boxes.empty());
    QVERIFY(m_form->isVisible());
}

void TestCheatFileMenu::addCodeDialogKeepsARomReadMeanwhile()
{
    const QString path = m_dir.filePath(QStringLiteral("cheats.xml"));
    QVERIFY(WriteFile(path, cheatfixtures::CheatsXmlDatabase(3, 2, 2)));
    const QString rom = m_dir.filePath(QStringLiteral("game.nds"));
    QVERIFY(WriteFile(rom, cheatfixtures::RomHeader("VENDRELTEST", "VNDE")));
    SetFileDialogHandler([rom](const TFileDialogRequest&) { return rom; });
    TAddCodeRequest request;
    request.owner = m_form.get();
    TAddCodeDialog dialog(request);
    dialog.show();
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("FileEdit"));
    auto* game = dialog.findChild<QComboBox*>(QStringLiteral("GameBox"));
    auto* info = dialog.findChild<QLabel*>(QStringLiteral("GameInfo"));
    file->setText(path);
    emit file->editingFinished();
    QVERIFY(!game->isEnabled());
    dialog.findChild<QPushButton*>(QStringLiteral("RomButton"))->click();
    QTRY_VERIFY(game->isEnabled());
    QCOMPARE(game->count(), 3);
    QCOMPARE(game->currentText(), QStringLiteral("VNDE"));
    QCOMPARE(info->text(), QStringLiteral("VENDRELTEST, header CRC 78FADD53"));
    const TAddCodeChoice choice = dialog.Choice();
    QCOMPARE(choice.GameId, QStringLiteral("VNDE"));
    QCOMPARE(choice.Crc, std::optional<std::uint32_t>(0x78FADD53u));
}

VENDREL_GUI_TEST_MAIN(TestCheatFileMenu)
#include "tst_cheatfilemenu.moc"
