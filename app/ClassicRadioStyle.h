#pragma once

#include <QList>
#include <QProxyStyle>

class QRadioButton;

// The main window is laid out for the classic Windows look: a radio indicator
// of 13 pixels with 4 pixels before the caption, and Tahoma 8 pt. Qt's own
// styles draw a larger indicator with more room around it, and where Tahoma
// is missing its stand-in (Liberation Sans) is about a tenth wider; the code
// style captions would then run past the window's right edge.
class TClassicRadioStyle final : public QProxyStyle {
    Q_OBJECT

public:
    // Over a fresh instance of the application's style.
    explicit TClassicRadioStyle(QObject* parent);

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// The narrowest the captions' font is set: a tenth or so narrows Liberation
// Sans to Tahoma's width; far less would no longer read as the same font.
inline constexpr int kNarrowestCaptionStretch = 75;

// Gives the radio buttons the classic metrics of `style` and, only when a
// caption would still not fit between its button's left edge and the right
// edge of the button's parent, one font for all of them narrowed just as far
// as it takes (in steps of 5 %), so that they stay alike.
void UseClassicRadioLook(const QList<QRadioButton*>& radios, TClassicRadioStyle& style);
