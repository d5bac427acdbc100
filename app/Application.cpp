#include "app/Application.h"

#include "app/MessageBox.h"
#include "platform/ExitCleanup.h"

#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <csignal>

namespace {

// The icon, read as the PNG it is: a reader left to find the format itself
// first loads every image format plugin to ask each of them.
QIcon ApplicationIcon()
{
    QImageReader reader(QStringLiteral(":/vendrel/vendrel.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
#ifdef Q_OS_UNIX
    // Ended from outside (logout, kill, Ctrl+C in the terminal it was started from): no tool left running and no work
    // directory left behind, and the usual status for the signal.
    EndCleanlyOnSignals({SIGTERM, SIGHUP, SIGINT});
#endif
    // Every top-level window has its own task-bar entry here, so the main
    // window carries its caption and icon there without further setting.
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    // No display name: on Linux it would be appended to every window title.
    setDesktopFileName(QStringLiteral("vendrel"));
    setWindowIcon(ApplicationIcon());
    // The windows are laid out for Tahoma. Where it is missing, a font of
    // similar width keeps captions such as "Animal Crossing" inside their
    // controls; the usual fallback (DejaVu Sans) is a good deal wider.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Handlers connect through Guarded(); this catches what escapes anything else.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowStandardError(error);
    }
    return false;
}

QString TApplication::StandardErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::ShowStandardError(const std::exception& error)
{
    ShowStandardError(QString::fromLocal8Bit(error.what()));
}

void TApplication::ShowStandardError(const QString& message)
{
    ShowErrorBox(QApplication::activeWindow(), QString::fromLatin1(kApplicationTitle), StandardErrorText(message));
}
