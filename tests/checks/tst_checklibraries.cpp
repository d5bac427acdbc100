// Capstone and libdw are opened when a check first needs them: a program
// that has run no check has loaded neither, a code without findings needs no
// line and so no libdw, and the findings of checks that load them late are
// the ones the checks always gave. A suite of its own, so that no other test
// has loaded them first.

#include "CheckFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A sanitized build loads libdw with the program (libraries/CMakeLists.txt).
#ifdef VENDREL_LIBDW_LOADED_WITH_PROGRAM
constexpr bool kLibDwLoadedAtStart = true;
#else
constexpr bool kLibDwLoadedAtStart = false;
#endif

}  // namespace

class TestCheckLibraries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void neitherIsLoadedBeforeTheFirstCheck();
    void aCodeWithoutFindingsLoadsTheDecoderAlone();
    void findingsOnTheirLinesOnceLibdwIsLoaded();

private:
    std::vector<std::string> Check(const QByteArray& source) const { return m_folder->Check(source); }

    QTemporaryDir m_dir;
    std::unique_ptr<TCheckFolder> m_folder;
};

void TestCheckLibraries::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_folder = std::make_unique<TCheckFolder>(m_dir.path());
    if (!m_folder->Usable())
        QSKIP("arm-none-eabi-as not found (scripts/setup.sh installs binutils-arm-none-eabi)");
}

void TestCheckLibraries::neitherIsLoadedBeforeTheFirstCheck()
{
    // The program's own libraries are mapped by now; these two are not.
    QVERIFY(LibraryLoaded("libQt6Core"));
    QVERIFY(!LibraryLoaded("libcapstone"));
    QCOMPARE(LibraryLoaded("libdw"), kLibDwLoadedAtStart);
}

void TestCheckLibraries::aCodeWithoutFindingsLoadsTheDecoderAlone()
{
    QCOMPARE(Check(".arm\nmov r0, r1\nbx lr\n"), std::vector<std::string>());
    QVERIFY(LibraryLoaded("libcapstone"));
    // No finding to put on a line: no line information read.
    QCOMPARE(LibraryLoaded("libdw"), kLibDwLoadedAtStart);
}

void TestCheckLibraries::findingsOnTheirLinesOnceLibdwIsLoaded()
{
    const std::vector<std::string> expected{
        "src.s:3: warning: not an ARM7 (ARMv4T) instruction, but every engine runs codes on the ARM7TDMI (for the "
        "ARM7TDMI the assembler says: selected processor does not support `blx r0' in ARM mode)",
        "src.s:3: warning: the code does not end in a return: after this instruction it runs on into whatever "
        "follows it; end it with bx lr, or pop {..., pc} after a push {..., lr}",
    };
    QCOMPARE(Check(".arm\nmov r0, r1\nblx r0\n"), expected);
    QVERIFY(LibraryLoaded("libdw"));
    // Loaded once, the next check gives the same.
    QCOMPARE(Check(".arm\nmov r0, r1\nblx r0\n"), expected);
}

QTEST_GUILESS_MAIN(TestCheckLibraries)
#include "tst_checklibraries.moc"
