// The yardstick of the window's cold start (bench_startup): a bare Qt window
// and nothing else, of the size given as "WIDTH HEIGHT" (the main window's,
// which bench_startup reads from the X server), fixed like the main window's.
// With "--caption" after the size, the window also shows one caption in the
// main window's font, with the font configuration read ahead as the main
// window reads it: what showing any text at all costs a window's first paint.

#include "platform/FontWarmUp.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <optional>

int main(int argc, char** argv)
{
    const bool caption = argc == 4 && QByteArray(argv[3]) == "--caption";
    std::optional<TFontWarmUp> fonts;
    if (caption)
        fonts.emplace();
    QApplication application(argc, argv);
    if (fonts)
        fonts->Wait();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != (caption ? 4 : 3))
        return 2;
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(arguments.at(1).toInt(), arguments.at(2).toInt());
    if (caption) {
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        window.setFont(QFont(QStringLiteral("Tahoma"), 8));
        auto* label = new QLabel(QStringLiteral("Animal Crossing"), &window);
        label->move(8, 8);
    }
    window.show();
    return QApplication::exec();
}
