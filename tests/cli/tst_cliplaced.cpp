// vendrel-cli as a real process on placed codes: the options over the file's
// settings, the E code on standard output, the placement and the linker's
// messages on standard error in the terms of the user's file.

#include "CliProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCliPlaced : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo(QStringLiteral(VENDREL_CLI_PATH)).isExecutable());
    }

    void compiles_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        const QByteArray hooked = "@ vendrel: at 0x02300000 hook 0x0203A1BC\n"
                                  "@ vendrel: replaces ldr r0, [r4, #8]\n"
                                  "    push {r4, lr}\n"
                                  "    ldr r0, [r4, #8]\n"
                                  "    bl game_update\n"
                                  "    pop {r4, pc}\n";
        QTest::newRow("the file's placement, a symbol from the command line")
            << hooked << QStringList{"--defsym", "game_update=0x0203A1C0"} << 0
            << QByteArray("E2300000 00000010\nE92D4010 E5940008\nEBF4E86C E8BD8010\n0203A1BC EB0B178F\n")
            << QByteArray("Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x0203A1BC (ldr r0, "
                          "[r4, #8], which the code must run itself): an E code and the hook's write; the code "
                          "styles do not apply to it.\n");
        QTest::newRow("the command line's placement over the file's")
            << hooked << QStringList{"--at", "0x02310000", "--thumb-hook", "0x0203A1BE", "--defsym", "game_update=0x0203A1C0"} << 0
            << QByteArray("E2310000 00000010\nE92D4010 E5940008\nEBF4A86C E8BD8010\n1203A1BE 0000F2D5\n"
                          "1203A1C0 0000EF20\n")
            << QByteArray("Placed at 0x02310000 on the ARM9, called from the Thumb instruction at 0x0203A1BE (ldr r0, "
                          "[r4, #8], which the code must run itself): an E code and the hook's write; the code "
                          "styles do not apply to it.\n");
        QTest::newRow("an undefined symbol named on the user's line")
            << hooked << QStringList{} << 1 << QByteArray()
            << QByteArray("Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x0203A1BC (ldr r0, "
                          "[r4, #8], which the code must run itself): an E code and the hook's write; the code "
                          "styles do not apply to it.\n"
                          "code.s:5: Error: undefined reference to `game_update'\n"
                          "vendrel-cli: code.s: the assembler reported errors; no listing\n");
    }
    void compiles()
    {
        QFETCH(QByteArray, code);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);

        QFile file(m_dir.filePath(QStringLiteral("code.s")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(code) == code.size());
        file.close();
        const TCliResult result =
            RunCliProcess(QStringLiteral(VENDREL_CLI_PATH), options + QStringList{QStringLiteral("code.s")}, m_dir.path());
        QVERIFY(result.finished);
        QCOMPARE(result.err, err);
        QCOMPARE(result.out, out);
        QCOMPARE(result.exitCode, exitCode);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCliPlaced)
#include "tst_cliplaced.moc"
