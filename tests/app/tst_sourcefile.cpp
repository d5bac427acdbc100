// Source files and Input: the bytes of a file and the text they make (a
// table), then Open, Save, Save As and drops through the window, with the
// file dialogs and message boxes answered by the test. Real files in a
// private folder; the failures are real ones too.
#include "GuiTestBase.h"
#include "TestFiles.h"
#include "app/FileDialog.h"
#include "app/MainForm.h"
#include "app/SourceFile.h"
#include "pipeline/SourceWrapper.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#ifdef Q_OS_LINUX
#include "FileSizeLimit.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kCompileTimeoutMs = 120000;

bool IsTextInSourceEncoding(const QByteArray& bytes)
{
    QStringDecoder decoder(kSourceEncoding, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

class TestSourceFile : public TGuiTestBase {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void sourceFileNames_data();
    void sourceFileNames();

    void init();
    void cleanup();
    void openAsksInCurrentDirectory();
    void openIsOneUndoStep();
    void openedBytesReachTheAssembler_data();
    void openedBytesReachTheAssembler();
    void eightBitTextRefusesOtherCharacters();
    void saveKeepsBytes_data();
    void saveKeepsBytes();
    void saveAsThenSaveGoesToNewFile();
    void saveWithoutFileAsksForName();
    void cancelledDialogsChangeNothing();
    void openFailure_data();
    void openFailure();
    void saveIntoReadOnlyFolder();
    void saveUnderAFile();
    void saveOverNamedPipe();
    void failedWriteLeavesOldFile();
    void drop_data();
    void drop();
    void textDropStillInserted();
    void dropOfNamedPipeIsRefused();
    void realDialogStoresNothing_data();
    void realDialogStoresNothing();
    void menuItemsOverInputOnly_data();
    void menuItemsOverInputOnly();

private:
    template <typename T>
    T* Child(const char* name) const
    {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* Input() const { return Child<QPlainTextEdit>("Input"); }
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    void Press(QWidget* focus, QKeyCombination keys);
    // The one error box shown since the last call, or nothing.
    std::optional<QString> TakeErrorBox();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    std::unique_ptr<TForm1> m_form;
    std::vector<TFileDialogRequest> m_dialogs;
    QString m_dialogAnswer;  // what the next dialog returns
};

void TestSourceFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // as Input shows it
    QTest::addColumn<int>("lineEnds");

    QTest::newRow("empty") << QByteArray() << "" << int(leLf);
    QTest::newRow("LF") << QByteArray("mov r0, #1\nbx lr\n") << "mov r0, #1\nbx lr\n" << int(leLf);
    QTest::newRow("CRLF") << QByteArray("mov r0, #1\r\nbx lr\r\n") << "mov r0, #1\nbx lr\n" << int(leCrLf);
    QTest::newRow("no line end at the end") << QByteArray("mov r0, #1\r\nbx lr") << "mov r0, #1\nbx lr"
                                            << int(leCrLf);
    QTest::newRow("blank lines kept") << QByteArray("\n\nnop\n\n") << "\n\nnop\n\n" << int(leLf);
    QTest::newRow("control characters") << QByteArray("nop\t@\x01\x7f\n") << "nop\t@\x01\x7f\n" << int(leLf);
    // Bytes that are not text in the system's encoding: one character per
    // byte, and the same bytes back.
    if (!IsTextInSourceEncoding("\xE9 ")) {
        QTest::newRow("8-bit text") << QByteArray(".ascii \"caf\xE9\"\r\n@ \xFF\x80\r\n")
                                    << QString::fromLatin1(".ascii \"caf\xE9\"\n@ \xFF\x80\n") << int(leCrLf);
        // A byte that would start a character, as the very last one.
        QTest::newRow("8-bit text ending in a lead byte") << QByteArray("nop\n@ caf\xE9")
                                                          << QString::fromLatin1("nop\n@ caf\xE9") << int(leLf);
    }
}

void TestSourceFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, lineEnds);

    const TSourceText source = DecodeSource(bytes);
    QCOMPARE(source.text, text);
    QCOMPARE(int(source.lineEnds), lineEnds);
    QCOMPARE(source.encoding, IsTextInSourceEncoding(bytes) ? TSourceEncoding::Local8Bit : TSourceEncoding::Latin1);
    // And back: the same bytes.
    QCOMPARE(EncodeSource(source.text, source.lineEnds, source.encoding), bytes);
}

void TestSourceFile::sourceFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow(".s") << "/x/code.s" << true;
    QTest::newRow(".asm") << "/x/code.asm" << true;
    QTest::newRow(".txt") << "/x/notes.txt" << true;
    QTest::newRow("upper case") << "/x/CODE.S" << true;
    QTest::newRow("two dots") << "/x/code.v2.asm" << true;
    QTest::newRow(".bin") << "/x/code.bin" << false;
    QTest::newRow(".sx") << "/x/code.sx" << false;
    QTest::newRow("no suffix") << "/x/s" << false;
    QTest::newRow("suffix only in the folder") << "/x.s/code" << false;
}

void TestSourceFile::sourceFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(IsSourceFileName(name), accepted);
}

void TestSourceFile::init()
{
    m_dialogs.clear();
    m_dialogAnswer.clear();
    if (QByteArray(QTest::currentTestFunction()) == "decode"
        || QByteArray(QTest::currentTestFunction()) == "sourceFileNames")
        return;
    CaptureMessageBoxes();
    SetFileDialogHandler([this](const TFileDialogRequest& request) {
        m_dialogs.push_back(request);
        return std::exchange(m_dialogAnswer, QString());
    });
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_form = std::make_unique<TForm1>();
    QVERIFY(ShowActive(*m_form));
}

void TestSourceFile::cleanup()
{
    if (!m_form)
        return;
    m_form.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
    ReleaseMessageBoxes();
    SetFileDialogHandler({});
}

void TestSourceFile::Press(QWidget* focus, QKeyCombination keys)
{
    FocusAndWait(focus);
    QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
}

std::optional<QString> TestSourceFile::TakeErrorBox()
{
    if (m_boxes.empty())
        return std::nullopt;
    const TMessageBoxRequest box = m_boxes.front();
    m_boxes.clear();
    if (box.caption != u"Error" || box.owner != m_form.get())
        return QStringLiteral("(a box captioned \"%1\")").arg(box.caption);
    return box.text;
}

void TestSourceFile::openAsksInCurrentDirectory()
{
    QVERIFY(WriteFile(Path("code.s"), "mov r0, #1\n"));
    m_dialogAnswer = Path("code.s");
    // From anywhere in the window: here a push button has the focus.
    Press(Child<QPushButton>("bClear"), Qt::CTRL | Qt::Key_O);
    QCOMPARE(m_dialogs.size(), std::size_t(1));
    const TFileDialogRequest& request = m_dialogs.front();
    QCOMPARE(request.kind, fdOpen);
    QCOMPARE(request.owner, m_form.get());
    QCOMPARE(request.directory, QDir::currentPath());
    // The names a drop takes, .txt among them, and cheat files.
    QCOMPARE(request.nameFilters,
             (QStringList{"Assembly (*.s *.asm *.txt)", "Cheat files (*.mch *.xml *.dat *.dct)", "All files (*)"}));
    QCOMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1\n"));
    QVERIFY(m_boxes.empty());
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Vendrel  v1.02"));
}

void TestSourceFile::openIsOneUndoStep()
{
    Input()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Input());
    QTest::keyClicks(Input(), QStringLiteral("typed first"));
    QVERIFY(WriteFile(Path("code.asm"), "ldr r0, =0x02000000\r\nbx lr\r\n"));
    m_dialogAnswer = Path("code.asm");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("ldr r0, =0x02000000\nbx lr\n"));
    QCOMPARE(Input()->textCursor().position(), 0);

    // One Ctrl+Z: the text from before, whole.
    QVERIFY(Input()->document()->isUndoAvailable());
    QTest::keyClick(Input(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("typed first"));
}

void TestSourceFile::openedBytesReachTheAssembler_data()
{
    QTest::addColumn<QByteArray>("text");  // between .byte 0x41 and .byte 0x42
    QTest::addColumn<QString>("listing");

    QTest::newRow("text in the system's encoding") << QByteArray("\xC3\xA9")
                                                   << "C2000000 00000004\n42A9C341 00000000";
    // What vendrel-cli lists for the same file: the bytes as they are.
    if (!IsTextInSourceEncoding("\xE9\xFF"))
        QTest::newRow("8-bit text") << QByteArray("\xE9\xFF") << "C2000000 00000004\n42FFE941 00000000";
}

void TestSourceFile::openedBytesReachTheAssembler()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, listing);

    // Two bytes that are not ASCII, between two that are: the listing holds
    // exactly the file's bytes.
    const QByteArray bytes = ".byte 0x41\r\n.ascii \"" + text + "\"\r\n.byte 0x42\r\n";
    QVERIFY(WriteFile(Path("text.s"), bytes));
    m_dialogAnswer = Path("text.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    QVERIFY(m_boxes.empty());

    QTest::mouseClick(Child<QRadioButton>("nCode"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>("Convert"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>("Convert")->isEnabled(), kCompileTimeoutMs);
    QCOMPARE(Child<QPlainTextEdit>("Output")->toPlainText(), listing);
    QVERIFY(m_boxes.empty());

    // Saved again as it came.
    QVERIFY(QFile::remove(Path("text.s")));
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(ReadAll(Path("text.s")), bytes);
}

void TestSourceFile::eightBitTextRefusesOtherCharacters()
{
    if (IsTextInSourceEncoding("\xE9 "))
        QSKIP("Latin-1 bytes are text in this system's encoding");
    QVERIFY(WriteFile(Path("text.s"), "@ caf\xE9\nbx lr\n"));
    m_dialogAnswer = Path("text.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    QVERIFY(m_boxes.empty());
    // A character no 8-bit byte stands for, typed into the file's text.
    Input()->moveCursor(QTextCursor::End);
    Input()->insertPlainText(QStringLiteral("@ \u2713"));

    QTest::mouseClick(Child<QPushButton>("Convert"), Qt::LeftButton);
    QVERIFY(Child<QPushButton>("Convert")->isEnabled());  // no compile ran
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes.front().caption, QStringLiteral("Vendrel"));
    QCOMPARE(m_boxes.front().text, QStringLiteral("The text holds characters that its file's 8-bit encoding cannot "
                                                  "hold; remove them to compile."));
    QCOMPARE(Child<QPlainTextEdit>("Output")->toPlainText(), QString());

    // Saving it would change the file: refused too, the file as it was.
    m_boxes.clear();
    Press(Input(), Qt::CTRL | Qt::Key_S);
    const std::optional<QString> box = TakeErrorBox();
    QVERIFY(box);
    QVERIFY2(box->endsWith(QStringLiteral("The text holds characters that the file's 8-bit encoding cannot write.")),
             qPrintable(*box));
    QCOMPARE(ReadAll(Path("text.s")), QByteArray("@ caf\xE9\nbx lr\n"));

    // Without it, the compile runs.
    FocusAndWait(Input());
    Input()->moveCursor(QTextCursor::End);
    QTest::keyClick(Input(), Qt::Key_Backspace);
    QTest::mouseClick(Child<QPushButton>("Convert"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>("Convert")->isEnabled(), kCompileTimeoutMs);
    QVERIFY(!Child<QPlainTextEdit>("Output")->toPlainText().isEmpty());
}

void TestSourceFile::saveKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("CRLF, non-ASCII") << QByteArray(".ascii \"caf\xC3\xA9\"\r\nmov r0, #1\r\n");
    QTest::newRow("LF, no line end at the end") << QByteArray("@ \xE2\x9C\x93 done\nbx lr");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFnop\n");
    if (!IsTextInSourceEncoding("\xE9 "))
        QTest::newRow("8-bit text") << QByteArray("@ caf\xE9 \xA0\x80\xFF\r\nbx lr\r\n");
    QTest::newRow("empty") << QByteArray();
}

void TestSourceFile::saveKeepsBytes()
{
    QFETCH(QByteArray, bytes);

    QVERIFY(WriteFile(Path("code.s"), bytes));
    QVERIFY(m_form->findChild<QAction*>("FileOpen1"));
    m_dialogAnswer = Path("code.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    QVERIFY(m_boxes.empty());

    // Saved as it was: the same bytes, through Ctrl+S, without a dialog.
    QVERIFY(QFile::remove(Path("code.s")));
    Press(Child<QPlainTextEdit>("Output"), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(1));
    QVERIFY(m_boxes.empty());
    QCOMPARE(ReadAll(Path("code.s")), bytes);
    QCOMPARE(Entries(m_dir->path()), QStringList{"code.s"});
}

void TestSourceFile::saveAsThenSaveGoesToNewFile()
{
    QVERIFY(WriteFile(Path("first.s"), "mov r0, #1\r\n"));
    m_dialogAnswer = Path("first.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);

    QTextCursor end(Input()->document());
    end.movePosition(QTextCursor::End);
    Input()->setTextCursor(end);
    QTest::keyClicks(Input(), QStringLiteral("bx lr"));
    m_dialogAnswer = Path("second.s");
    Press(Input(), Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(2));
    QCOMPARE(m_dialogs.back().kind, fdSave);
    QCOMPARE(m_dialogs.back().directory, QDir::currentPath());
    QCOMPARE(m_dialogs.back().nameFilters, (QStringList{"Assembly (*.s *.asm *.txt)", "All files (*)"}));
    // The opened file's line ends go on.
    QCOMPARE(ReadAll(Path("second.s")), QByteArray("mov r0, #1\r\nbx lr"));
    QCOMPARE(ReadAll(Path("first.s")), QByteArray("mov r0, #1\r\n"));

    QTest::keyClicks(Input(), QStringLiteral(" @ back"));
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(2));
    QCOMPARE(ReadAll(Path("second.s")), QByteArray("mov r0, #1\r\nbx lr @ back"));
    QCOMPARE(ReadAll(Path("first.s")), QByteArray("mov r0, #1\r\n"));
    QVERIFY(m_boxes.empty());
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Vendrel  v1.02"));
}

void TestSourceFile::saveWithoutFileAsksForName()
{
    Input()->setPlainText(QStringLiteral("mov r0, #1\nbx lr"));
    m_dialogAnswer = Path("new.s");
    Press(Child<QRadioButton>("RadioButton1"), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(1));
    QCOMPARE(m_dialogs.front().kind, fdSave);
    // A new file gets the platform's line ends.
    QCOMPARE(ReadAll(Path("new.s")),
             kNativeLineEnds == leCrLf ? QByteArray("mov r0, #1\r\nbx lr") : QByteArray("mov r0, #1\nbx lr"));
}

void TestSourceFile::cancelledDialogsChangeNothing()
{
    Input()->setPlainText(QStringLiteral("kept"));
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_O, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::SHIFT | Qt::Key_S})
        Press(Input(), keys);
    QCOMPARE(m_dialogs.size(), std::size_t(3));
    QCOMPARE(Input()->toPlainText(), QStringLiteral("kept"));
    QVERIFY(m_boxes.empty());
    QCOMPARE(Entries(m_dir->path()), QStringList());
}

void TestSourceFile::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // written first, unless it is a folder or missing
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "missing.s" << QByteArray() << "No such file or directory.";
    QTest::newRow("folder") << "folder.s" << QByteArray() << "It is a folder.";
    QTest::newRow("binary") << "code.s" << QByteArray("\x7f" "ELF\x01\x01\x01\0\0\0", 10)
                            << "It holds NUL bytes: it is a binary file, not assembly text.";
#ifdef Q_OS_LINUX
    // No writer ever comes: opening it the usual way would wait for ever.
    QTest::newRow("named pipe") << "pipe.s" << QByteArray()
                                << "It is not a regular file (a named pipe, a device or a socket).";
#endif
    QTest::newRow("too large") << "huge.s" << QByteArray(kMaxSourceFileSize + 1, 'x') << "It is larger than 16 MiB.";
}

void TestSourceFile::openFailure()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    if (name == u"folder.s")
        QVERIFY(QDir(m_dir->path()).mkdir(name));
#ifdef Q_OS_LINUX
    else if (name == u"pipe.s")
        QCOMPARE(::mkfifo(QFile::encodeName(Path(name)).constData(), 0600), 0);
#endif
    else if (!bytes.isEmpty())
        QVERIFY(WriteFile(Path(name), bytes));

    Input()->setPlainText(QStringLiteral("kept"));
    m_dialogAnswer = Path(name);
    Press(Input(), Qt::CTRL | Qt::Key_O);
    const std::optional<QString> box = TakeErrorBox();
    QVERIFY(box);
    const QString head = QStringLiteral("Cannot open \"%1\". ").arg(QDir::toNativeSeparators(Path(name)));
    QVERIFY2(box->startsWith(head) && box->size() > head.size() + 3 && box->endsWith(u'.'), qPrintable(*box));
    if (!reason.isEmpty())
        QCOMPARE(box->mid(head.size()), reason);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("kept"));

    // Ctrl+S still has no file: it asks.
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(2));
    QCOMPARE(m_dialogs.back().kind, fdSave);
}

void TestSourceFile::saveIntoReadOnlyFolder()
{
    const QString folder = Path("locked");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("locked")));
    QVERIFY(WriteFile(folder + QStringLiteral("/old.s"), "old\n"));
#ifdef Q_OS_LINUX
    bool mounted = false;
    if (geteuid() == 0) {
        // Root writes through any mode bits; a read-only mount stops it. The
        // mount lives in a namespace of this thread's own and goes with it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount(qPrintable(folder), qPrintable(folder), nullptr, MS_BIND, nullptr) != 0
            || mount(nullptr, qPrintable(folder), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            QSKIP("Running as root without the right to make a read-only mount: nothing makes a folder "
                  "read-only to root here. saveUnderAFile and failedWriteLeavesOldFile cover failed saves.");
        mounted = true;
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    auto restore = qScopeGuard([&] {
        if (mounted)
            umount2(qPrintable(folder), MNT_DETACH);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
#else
    QSKIP("Read-only folders are made with Linux mounts or mode bits here.");
#endif

    for (const char* name : {"new.s", "old.s"}) {
        const QString target = folder + u'/' + QLatin1String(name);
        Input()->setPlainText(QStringLiteral("mov r0, #1"));
        m_dialogAnswer = target;
        Press(Input(), Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        const std::optional<QString> box = TakeErrorBox();
        QVERIFY(box);
        const QString head = QStringLiteral("Cannot save \"%1\". ").arg(QDir::toNativeSeparators(target));
        QVERIFY2(box->startsWith(head), qPrintable(*box));
        const QString reason = box->mid(head.size());
        QVERIFY2(reason == u"Read-only file system." || reason == u"Permission denied."
                     || reason == QStringLiteral("Existing file %1 is not writable.").arg(target),
                 qPrintable(*box));
        // Nothing written, nothing left behind.
        QCOMPARE(Entries(folder), QStringList{"old.s"});
        QCOMPARE(ReadAll(folder + QStringLiteral("/old.s")), QByteArray("old\n"));
        QCOMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1"));
    }
    // Ctrl+S has no file yet: the failed names were not taken.
    m_dialogAnswer.clear();
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.back().kind, fdSave);
    QCOMPARE(m_dialogs.size(), std::size_t(3));
}

void TestSourceFile::saveUnderAFile()
{
    // A folder that cannot be: its path goes through a plain file.
    QVERIFY(WriteFile(Path("plain"), "not a folder\n"));
    const QString target = Path("plain/code.s");
    Input()->setPlainText(QStringLiteral("mov r0, #1"));
    m_dialogAnswer = target;
    Press(Input(), Qt::CTRL | Qt::Key_S);
    const std::optional<QString> box = TakeErrorBox();
    QVERIFY(box);
    const QString head = QStringLiteral("Cannot save \"%1\". ").arg(QDir::toNativeSeparators(target));
    QVERIFY2(box->startsWith(head) && box->size() > head.size() + 3, qPrintable(*box));
    QCOMPARE(Entries(m_dir->path()), QStringList{"plain"});
    QCOMPARE(ReadAll(Path("plain")), QByteArray("not a folder\n"));
}

void TestSourceFile::saveOverNamedPipe()
{
#ifdef Q_OS_LINUX
    // Saving under the name of a named pipe that nobody reads: the window
    // never waits for a reader.
    QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe.s")).constData(), 0600), 0);
    Input()->setPlainText(QStringLiteral("mov r0, #1"));
    m_dialogAnswer = Path("pipe.s");
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QCOMPARE(m_dialogs.size(), std::size_t(1));
    QCOMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1"));
    // The save is a new file put in the name's place, as for any file.
    QVERIFY(m_boxes.empty());
    QVERIFY(QFileInfo(Path("pipe.s")).isFile());
    QCOMPARE(ReadAll(Path("pipe.s")), QByteArray("mov r0, #1"));
#else
    QSKIP("named pipes are made here on Linux only");
#endif
}

void TestSourceFile::failedWriteLeavesOldFile()
{
#ifdef Q_OS_LINUX
    // A file size limit makes the write itself fail half way, as a full disk
    // would; root is bound by it too.
    QVERIFY(WriteFile(Path("code.s"), "old\n"));
    m_dialogAnswer = Path("code.s");
    Press(Input(), Qt::CTRL | Qt::Key_O);
    Input()->setPlainText(QString(64 * 1024, u'x'));

    {
        const TFileSizeLimit limit(4096);
        QVERIFY(limit.IsActive());
        Press(Input(), Qt::CTRL | Qt::Key_S);
    }

    const std::optional<QString> box = TakeErrorBox();
    QVERIFY(box);
    QCOMPARE(*box, QStringLiteral("Cannot save \"%1\". File too large.").arg(QDir::toNativeSeparators(Path("code.s"))));
    QCOMPARE(ReadAll(Path("code.s")), QByteArray("old\n"));
    QCOMPARE(Entries(m_dir->path()), QStringList{"code.s"});

    // Once the cause is gone, the same Ctrl+S saves.
    Press(Input(), Qt::CTRL | Qt::Key_S);
    QVERIFY(m_boxes.empty());
    QCOMPARE(ReadAll(Path("code.s")), QByteArray(64 * 1024, 'x'));
#else
    QSKIP("File size limits are a POSIX feature.");
#endif
}

void TestSourceFile::drop_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("opens");

    QTest::newRow(".s") << QStringList{"code.s"} << true;
    QTest::newRow(".asm") << QStringList{"code.asm"} << true;
    QTest::newRow(".txt") << QStringList{"code.txt"} << true;
    QTest::newRow(".S") << QStringList{"CODE.S"} << true;
    QTest::newRow(".bin") << QStringList{"code.bin"} << false;
    QTest::newRow("two files") << QStringList{"a.s", "b.s"} << false;
}

void TestSourceFile::drop()
{
    QFETCH(QStringList, names);
    QFETCH(bool, opens);

    QList<QUrl> urls;
    for (const QString& name : names) {
        QVERIFY(WriteFile(Path(name), "mov r0, #1\r\n"));
        urls << QUrl::fromLocalFile(Path(name));
    }
    Input()->setPlainText(QStringLiteral("before"));
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);  // as the platform hands over a new drag
    QApplication::sendEvent(Input()->viewport(), &enter);
    QCOMPARE(enter.isAccepted(), opens);
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.setAccepted(false);
    QApplication::sendEvent(Input()->viewport(), &dropped);

    if (opens) {
        QCOMPARE(dropped.dropAction(), Qt::CopyAction);
        QTRY_COMPARE(Input()->toPlainText(), QStringLiteral("mov r0, #1\n"));
        // Dropped is opened: one Undo step, and Ctrl+S saves to it.
        Press(Input(), Qt::CTRL | Qt::Key_S);
        QCOMPARE(ReadAll(Path(names.front())), QByteArray("mov r0, #1\r\n"));
        QVERIFY(m_dialogs.empty());
        Input()->undo();
        QCOMPARE(Input()->toPlainText(), QStringLiteral("before"));
    } else {
        QVERIFY(DispatchPostedEvents());
        QCOMPARE(Input()->toPlainText(), QStringLiteral("before"));
    }
    QVERIFY(m_boxes.empty());
}

void TestSourceFile::textDropStillInserted()
{
    // Dragged text, even with a link along, is the box's own business.
    Input()->setPlainText(QStringLiteral("before"));
    QMimeData data;
    data.setText(QStringLiteral("nop"));
    data.setUrls({QUrl(QStringLiteral("https://example.org/code.s"))});
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(Input()->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.setAccepted(false);
    QApplication::sendEvent(Input()->viewport(), &dropped);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("beforenop"));
    QVERIFY(m_boxes.empty());
}

void TestSourceFile::dropOfNamedPipeIsRefused()
{
#ifdef Q_OS_LINUX
    // A named pipe with a .s name and no writer: refused at once, the window
    // never waits for it.
    QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe.s")).constData(), 0600), 0);
    Input()->setPlainText(QStringLiteral("kept"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path("pipe.s"))});
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(Input()->viewport(), &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.setAccepted(false);
    QApplication::sendEvent(Input()->viewport(), &dropped);
    QTRY_VERIFY(!m_boxes.empty());
    const std::optional<QString> box = TakeErrorBox();
    QCOMPARE(*box, QStringLiteral("Cannot open \"%1\". It is not a regular file (a named pipe, a device or a socket).")
                       .arg(QDir::toNativeSeparators(Path("pipe.s"))));
    QCOMPARE(Input()->toPlainText(), QStringLiteral("kept"));
#else
    QSKIP("named pipes are made here on Linux only");
#endif
}

void TestSourceFile::realDialogStoresNothing_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<int>("acceptMode");
    QTest::newRow("open") << (Qt::CTRL | Qt::Key_O) << int(QFileDialog::AcceptOpen);
    QTest::newRow("save as") << (Qt::CTRL | Qt::SHIFT | Qt::Key_S) << int(QFileDialog::AcceptSave);
}

void TestSourceFile::realDialogStoresNothing()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(int, acceptMode);

    // The real dialog, looked at and cancelled once it shows.
    SetFileDialogHandler({});
    QVERIFY(WriteFile(Path("seen.s"), "nop\n"));
    Input()->setPlainText(QStringLiteral("kept"));
    bool looked = false;
    QTimer::singleShot(0, this, [&] {
        // Closed whatever happens below, or exec() would wait for ever.
        const auto close = qScopeGuard([] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QCOMPARE(dialog->parentWidget(), m_form.get());
        QCOMPARE(dialog->directory().absolutePath(), QDir::currentPath());
        // Open takes cheat files too (a code of theirs goes in as assembly).
        const QStringList filters = acceptMode == QFileDialog::AcceptOpen
                                        ? QStringList{"Assembly (*.s *.asm *.txt)", "Cheat files (*.mch *.xml *.dat *.dct)",
                                                      "All files (*)"}
                                        : QStringList{"Assembly (*.s *.asm *.txt)", "All files (*)"};
        QCOMPARE(dialog->nameFilters(), filters);
        QCOMPARE(int(dialog->acceptMode()), acceptMode);
        looked = true;
    });
    Press(Input(), keys);
    QVERIFY(looked);
    QCOMPARE(Input()->toPlainText(), QStringLiteral("kept"));
    QVERIFY(m_boxes.empty());
    // It left no settings behind, in the user's folder or this one.
    const QStringList configEntries = Entries(qEnvironmentVariable("XDG_CONFIG_HOME"));
    QVERIFY2(configEntries.isEmpty(), qPrintable(configEntries.join(u' ')));
    QCOMPARE(Entries(m_dir->path()), QStringList{"seen.s"});
}

void TestSourceFile::menuItemsOverInputOnly_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("Input") << "Input";
    QTest::newRow("Output") << "Output";
    QTest::newRow("Errors") << "Errors";
}

void TestSourceFile::menuItemsOverInputOnly()
{
    QFETCH(QString, box);

    auto* menu = Child<QMenu>("PopupMenu1");
    QStringList names;
    for (QAction* item : menu->actions())
        names << item->objectName();
    QCOMPARE(names.mid(names.indexOf(QStringLiteral("w1")), 5), (QStringList{"w1", "N3", "Open1", "Save1", "SaveAs1"}));
    QVERIFY(Child<QAction>("N3")->isSeparator());

    const QList<std::pair<const char*, QString>> items = {
        {"Open1", QStringLiteral("&Open...\tCtrl+O")},
        {"Save1", QStringLiteral("&Save\tCtrl+S")},
        {"SaveAs1", QStringLiteral("Sa&ve As...\tCtrl+Shift+S")},
    };

    auto* edit = m_form->findChild<QPlainTextEdit*>(box);
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, edit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit->viewport(), &event);
    QTRY_VERIFY(menu->isVisible());
    const bool overInput = box == u"Input";
    QCOMPARE(Child<QAction>("N3")->isVisible(), overInput);
    for (const auto& [name, text] : items) {
        QAction* item = Child<QAction>(name);
        QCOMPARE(item->isVisible(), overInput);
        QCOMPARE(item->text(), text);
        QVERIFY(item->shortcuts().isEmpty());
    }
    menu->close();
    QTRY_VERIFY(!menu->isVisible());

    // Choosing the item runs the command.
    if (overInput) {
        QVERIFY(WriteFile(Path("menu.s"), "nop\n"));
        m_dialogAnswer = Path("menu.s");
        Child<QAction>("Open1")->trigger();
        QCOMPARE(Input()->toPlainText(), QStringLiteral("nop\n"));
    }
}

int main(int argc, char** argv)
{
    // Where the file dialog would keep settings of the user's; it must stay empty.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    TApplication app(argc, argv);
    TestSourceFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sourcefile.moc"
