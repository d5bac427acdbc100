#include "app/SourceHighlighter.h"

#include "app/ColorMix.h"

#include <QEvent>
#include <QPalette>
#include <QPlainTextEdit>

#include <cmath>

namespace {

enum TBlockState { bsOutsideComment = 0, bsInsideComment = 1 };

double Luminance(const QColor& colour)
{
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The hue of `colour`, made dark enough on a light base (light enough on a
// dark one) to be read as easily as body text usually is.
QColor Readable(const QColor& colour, const QColor& base)
{
    constexpr double kTextContrast = 4.5;
    const bool darkBase = Luminance(base) < 0.18;
    QColor result = colour.toHsl();
    for (int step = 0; step < 64 && Contrast(result, base) < kTextContrast; ++step) {
        const int lightness = result.lightness() + (darkBase ? 8 : -8);
        result.setHsl(result.hslHue(), result.hslSaturation(), std::clamp(lightness, 0, 255));
    }
    return result;
}

QColor Hue(int hue)
{
    return QColor::fromHsl(hue, 200, 128);
}

}  // namespace

QTextCharFormat SourceTokenFormat(TSourceToken token, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QTextCharFormat format;
    switch (token) {
    case stComment:
        format.setForeground(Mix(text, base, 0.45));
        format.setFontItalic(true);
        break;
    case stDirective:
        format.setForeground(Readable(palette.color(QPalette::Active, QPalette::Link), base));
        break;
    case stLabel:
        format.setForeground(Readable(Hue(120), base));
        format.setFontWeight(QFont::Bold);
        break;
    case stMnemonic:
        format.setForeground(text);
        format.setFontWeight(QFont::Bold);
        break;
    case stCondition:
        format.setForeground(Readable(Hue(285), base));
        format.setFontWeight(QFont::Bold);
        break;
    case stRegister:
        format.setForeground(Readable(Hue(185), base));
        break;
    case stNumber:
        format.setForeground(Readable(Hue(10), base));
        break;
    case stString:
        format.setForeground(Readable(Hue(35), base));
        break;
    }
    return format;
}

TSourceHighlighter::TSourceHighlighter(QPlainTextEdit& box)
    : QSyntaxHighlighter(box.document())
    , m_box(box)
{
    TakeFormats(box.palette());
    box.installEventFilter(this);
}

void TSourceHighlighter::highlightBlock(const QString& text)
{
    const TSourceLine line = ReadSourceLine(text, previousBlockState() == bsInsideComment);
    for (const TSourceSpan& span : line.spans)
        setFormat(int(span.start), int(span.length), m_formats[std::size_t(span.token)]);
    setCurrentBlockState(line.endsInComment ? bsInsideComment : bsOutsideComment);
}

bool TSourceHighlighter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_box && event->type() == QEvent::PaletteChange) {
        TakeFormats(m_box.palette());
        rehighlight();
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void TSourceHighlighter::TakeFormats(const QPalette& palette)
{
    for (std::size_t token = 0; token < m_formats.size(); ++token)
        m_formats[token] = SourceTokenFormat(TSourceToken(token), palette);
}
