#pragma once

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

// Gives `radio` the classic metrics of `style` and, where Tahoma is missing,
// narrows its stand-in to Tahoma's width.
void UseClassicRadioLook(QRadioButton& radio, TClassicRadioStyle& style);
