// Prints what the fonts of Vendrel's windows resolve to, one line each, with
// the font configuration read ahead ("ahead") or read by Qt itself when it
// first needs it ("plain"); tst_fontwarmup compares the two.

#include "platform/FontWarmUp.h"

#include <QByteArray>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextStream>

#include <optional>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QByteArray mode(argv[1]);
    std::optional<TFontWarmUp> fonts;
    if (mode == "ahead")
        fonts.emplace();
    else if (mode != "plain")
        return 2;
    QGuiApplication application(argc, argv);
    if (fonts)
        fonts->Wait();
    // As the window asks for them (TApplication).
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});

    QTextStream out(stdout);
    const QList<QFont> asked{QFont(QStringLiteral("Tahoma"), 8), QFont(QStringLiteral("Courier New"), 9),
                             QGuiApplication::font(), QFont(QStringLiteral("Monospace"), 10)};
    for (const QFont& font : asked) {
        const QFontInfo info(font);
        out << font.family() << " -> " << info.family() << ' ' << info.styleName() << ' ' << info.pixelSize() << "px, "
            << QFontMetricsF(font).horizontalAdvance(QStringLiteral("Animal Crossing")) << '\n';
    }
    return 0;
}
