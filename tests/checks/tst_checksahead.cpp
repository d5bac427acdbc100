// The checks' library opened ahead on a thread of its own: a check made
// while it opens waits for it or opens it itself, and gives the findings it
// always gave. A suite of its own, so that nothing has opened the library
// before.

#include "CheckFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

class TestChecksAhead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checksBesideTheOpeningAhead();
    void openingAheadOnceOpen();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TCheckFolder> m_folder;
};

void TestChecksAhead::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_folder = std::make_unique<TCheckFolder>(m_dir.path());
    if (!m_folder->Usable())
        QSKIP("arm-none-eabi-as not found (scripts/setup.sh installs binutils-arm-none-eabi)");
}

const std::vector<std::string> kFindings{
    "src.s:3: warning: not an ARM7 (ARMv4T) instruction, but every engine runs codes on the ARM7TDMI (for the "
    "ARM7TDMI the assembler says: selected processor does not support `blx r0' in ARM mode)",
    "src.s:3: warning: the code does not end in a return: after this instruction it runs on into whatever "
    "follows it; end it with bx lr, or pop {..., pc} after a push {..., lr}",
};

void TestChecksAhead::checksBesideTheOpeningAhead()
{
    QVERIFY(m_folder->Assemble(".arm\nmov r0, r1\nblx r0\n"));
    QVERIFY(!LibraryLoaded("libcapstone"));
    {
        const std::jthread ahead(PrepareCodeChecks);
        // At once, while the library may still be opening.
        QCOMPARE(m_folder->CheckAssembled(), kFindings);
        QVERIFY(LibraryLoaded("libcapstone"));
    }
    QVERIFY(LibraryLoaded("libcapstone"));
    QCOMPARE(m_folder->Check(".arm\nmov r0, r1\nbx lr\n"), std::vector<std::string>());
}

void TestChecksAhead::openingAheadOnceOpen()
{
    // Opened already: nothing more to do, beside checks or on their own thread.
    for (int round = 0; round < 3; ++round) {
        const std::jthread ahead(PrepareCodeChecks);
        QCOMPARE(m_folder->Check(".arm\nmov r0, r1\nblx r0\n"), kFindings);
    }
    PrepareCodeChecks();
    QCOMPARE(m_folder->Check(".arm\nmov r0, r1\nblx r0\n"), kFindings);
}

QTEST_GUILESS_MAIN(TestChecksAhead)
#include "tst_checksahead.moc"
