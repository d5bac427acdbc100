#include "app/DisplayFlush.h"

#include <QGuiApplication>

#if defined(VENDREL_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

void FlushWindowSystemRequests()
{
#if defined(VENDREL_HAVE_XCB) && QT_CONFIG(xcb)
    // Other platforms may offer the interface without a connection (offscreen does).
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        xcb_flush(connection);
#endif
}
