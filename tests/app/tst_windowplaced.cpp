// A source that places itself, compiled through the main window: the E code
// and its hook whatever style button is selected, the placement on the first
// line of Errors, and a style picked afterwards changing nothing.
#include "GuiTestBase.h"
#include "app/MainForm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

class TestWindowPlaced : public TGuiTestBase {
    Q_OBJECT

private slots:
    void init()
    {
        CaptureMessageBoxes();
        m_form = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*m_form));
    }
    void cleanup()
    {
        m_form.reset();
        ReleaseMessageBoxes();
    }

    void placedWhateverTheStyle_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("ARDS Standard") << "RadioButton1";
        QTest::newRow("Animal Crossing") << "mCode";
        QTest::newRow("Trainer Toolkit") << "ttCode";
        QTest::newRow("Nitro Hax") << "nCode";
    }
    void placedWhateverTheStyle()
    {
        QFETCH(QString, button);
        QTest::mouseClick(Child<QRadioButton>(button.toLatin1().constData()), Qt::LeftButton);
        Box("Input")->setPlainText(QStringLiteral("@ vendrel: at 0x02300000 hook 0x0203A1BC\n"
                                                  "@ vendrel: replaces ldr r0, [r4, #8]\n"
                                                  "push {r4, lr}\nldr r0, [r4, #8]\nbl 0x0203A1C0\npop {r4, pc}"));
        QPushButton* convert = Child<QPushButton>("Convert");
        QTest::mouseClick(convert, Qt::LeftButton);
        QVERIFY(WaitUntilCompileEnabled(*convert, 60000));

        const QString listing = QStringLiteral(
            "E2300000 00000010\nE92D4010 E5940008\nEBF4E86C E8BD8010\n0203A1BC EB0B178F");
        QCOMPARE(Box("Output")->toPlainText(), listing);
        QCOMPARE(Box("Errors")->toPlainText(),
                 QStringLiteral("Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x0203A1BC "
                                "(ldr r0, [r4, #8], which the code must run itself): an E code and the hook's write; "
                                "the code styles do not apply to it."));
        QVERIFY(m_boxes.empty());

        // Another style button lists the same code.
        QTest::mouseClick(Child<QRadioButton>(button == QLatin1String("nCode") ? "RadioButton1" : "nCode"),
                          Qt::LeftButton);
        QCOMPARE(Box("Output")->toPlainText(), listing);
    }

private:
    template <typename T>
    T* Child(const char* name) const
    {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* Box(const char* name) const { return Child<QPlainTextEdit>(name); }

    std::unique_ptr<TForm1> m_form;
};

VENDREL_GUI_TEST_MAIN(TestWindowPlaced)

#include "tst_windowplaced.moc"
