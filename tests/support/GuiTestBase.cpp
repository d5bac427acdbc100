#include "GuiTestBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

void TGuiTestBase::CaptureMessageBoxes()
{
    m_boxes.clear();
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) { m_boxes.push_back(request); });
}

void TGuiTestBase::ReleaseMessageBoxes()
{
    SetMessageBoxHandler({});
}

bool TGuiTestBase::ShowActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

void TGuiTestBase::FocusAndWait(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

bool TGuiTestBase::DispatchPostedEvents()
{
    // Posted after everything posted so far, so dispatched after it.
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; }, 10000);
}

bool TGuiTestBase::WaitUntilCompileEnabled(const QAbstractButton& convert, int timeoutMs)
{
    return QTest::qWaitFor([&convert] { return convert.isEnabled(); }, timeoutMs);
}
