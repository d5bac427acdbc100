// The linker's messages in the assembler's form, and the linker script.

#include "pipeline/PlacedLink.h"

#include <QTest>

class TestPlacedLink : public QObject {
    Q_OBJECT

private slots:
    void linkerLinesInAssemblerForm_data()
    {
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("converted");

        QTest::newRow("undefined reference, path of the work directory")
            << QStringList{"arm_ld.exe: s.o: in function `_start':",
                           "/tmp/vendrel-abc123/src.s:9: undefined reference to `game_func'"}
            << QStringList{"src.s:9: Error: undefined reference to `game_func'"};
        QTest::newRow("with the section offset")
            << QStringList{"/tmp/vendrel-abc123/src.s:12:(.text+0x8): relocation truncated to fit: R_ARM_THM_CALL against `f'"}
            << QStringList{"src.s:12: Error: relocation truncated to fit: R_ARM_THM_CALL against `f'"};
        QTest::newRow("an included file keeps its path")
            << QStringList{"/home/me/codes/common.s:3: undefined reference to `g'"}
            << QStringList{"/home/me/codes/common.s:3: Error: undefined reference to `g'"};
        QTest::newRow("a warning stays a warning")
            << QStringList{"/tmp/vendrel-abc123/src.s:7: warning: something odd"}
            << QStringList{"src.s:7: warning: something odd"};
        QTest::newRow("a line about no source line is kept")
            << QStringList{"arm_ld.exe: cannot open linker script file link.ld: No such file or directory"}
            << QStringList{"arm_ld.exe: cannot open linker script file link.ld: No such file or directory"};
    }
    void linkerLinesInAssemblerForm()
    {
        QFETCH(QStringList, printed);
        QFETCH(QStringList, converted);
        QCOMPARE(LinkerLinesInAssemblerForm(printed, QStringLiteral("/tmp/vendrel-abc123")), converted);
    }

    void linkerScriptPlacesEverySection()
    {
        QCOMPARE(LinkerScript(0x037F8000),
                 QByteArray("SECTIONS\n{\n  . = 0x037f8000;\n  .text : { *(.text .text.*) *(.rodata .rodata.*) "
                            "*(.data .data.*) *(.bss .bss.*) *(COMMON) }\n}\n"));
    }

    void settingErrorLines()
    {
        QCOMPARE(SettingErrorLine(1, "unknown CPU `arm11' (arm9 or arm7)"),
                 QStringLiteral("src.s:7: Error: unknown CPU `arm11' (arm9 or arm7)"));
        QCOMPARE(SettingErrorLine(0, "a hook needs a placement: at ADDRESS"),
                 QStringLiteral("src.s: Error: a hook needs a placement: at ADDRESS"));
    }
};

QTEST_APPLESS_MAIN(TestPlacedLink)
#include "tst_placedlink.moc"
