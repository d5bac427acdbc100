#include "GuiTestBase.h"
#include "app/Application.h"
#include "app/MessageBox.h"

#include <QFontInfo>
#include <QTest>
#include <QWidget>

#include <stdexcept>
#include <vector>

class TestApplication : public TGuiTestBase {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullStopRule_data();
    void fullStopRule();
    void guardedHandlerShowsBoxAndGoesOn();
    void notifyCatchesWhatEscapesAnEvent();
    void tahomaHasANarrowStandIn();

private:
};

void TestApplication::init()
{
    CaptureMessageBoxes();
}

void TestApplication::cleanup()
{
    ReleaseMessageBoxes();
}

void TestApplication::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ends in a letter") << "Cannot open clipboard" << "Cannot open clipboard.";
    QTest::newRow("ends in a full stop") << "Done." << "Done.";
    QTest::newRow("ends in a digit") << "Code 5" << "Code 5.";
    QTest::newRow("ends in a slash (above '.')") << "path/" << "path/.";
    QTest::newRow("ends in a comma (below '.')") << "a," << "a,";
    QTest::newRow("ends in a hyphen (below '.')") << "a-" << "a-";
    QTest::newRow("ends in '!' (below '.')") << "Stop!" << "Stop!";
    QTest::newRow("ends in a blank") << "x " << "x ";
    QTest::newRow("ends in a quote (below '.')") << "file \"a\"" << "file \"a\"";
    QTest::newRow("ends in a colon (above '.')") << "cause:" << "cause:.";
    QTest::newRow("ends in non-ASCII") << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("caf\u00e9.");
}

void TestApplication::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::StandardErrorText(message), shown);
}

void TestApplication::guardedHandlerShowsBoxAndGoesOn()
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    QTRY_COMPARE(QApplication::activeWindow(), &window);

    bool ranAfter = false;
    RunGuarded([] { throw std::runtime_error("Resource ARMas not found"); });
    ranAfter = true;

    QVERIFY(ranAfter);
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].caption, QStringLiteral("Vendrel"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("Resource ARMas not found."));
    QCOMPARE(m_boxes[0].owner, &window);
}

class ThrowingWidget : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Stream write error");
        return QWidget::event(event);
    }
};

void TestApplication::notifyCatchesWhatEscapesAnEvent()
{
    ThrowingWidget widget;
    QEvent event(QEvent::User);
    QVERIFY(!qApp->notify(&widget, &event));
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].text, QStringLiteral("Stream write error."));
    QCOMPARE(m_boxes[0].caption, QStringLiteral("Vendrel"));
}

void TestApplication::tahomaHasANarrowStandIn()
{
    // The windows are laid out for Tahoma 8 pt; the common fallback is so much
    // wider that "Animal Crossing" would lose its last letters.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    const QString family = QFontInfo(tahoma).family();
    QVERIFY2(family == QStringLiteral("Tahoma") || family == QStringLiteral("Liberation Sans")
                 || family == QStringLiteral("Arial"),
             qPrintable(family));
}

VENDREL_GUI_TEST_MAIN(TestApplication)

#include "tst_application.moc"
