#include "app/ClassicRadioStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QRadioButton>
#include <QStyleFactory>

namespace {

constexpr int kIndicatorSize = 13;
constexpr int kLabelSpacing = 4;
// Liberation Sans (Arial's metrics) set at this width comes to Tahoma's: 72
// pixels for "Animal Crossing" at 8 pt rather than 80.
constexpr int kStandInStretch = 90;

QStyle* FreshApplicationStyle()
{
    // The proxy owns its base, so it cannot be the application's own object.
    QStyle* style = QStyleFactory::create(QApplication::style()->name());
    return style != nullptr ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

}  // namespace

TClassicRadioStyle::TClassicRadioStyle(QObject* parent)
    : QProxyStyle(FreshApplicationStyle())
{
    setParent(parent);
}

int TClassicRadioStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicatorSize;
    case PM_RadioButtonLabelSpacing:
        return kLabelSpacing;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void UseClassicRadioLook(QRadioButton& radio, TClassicRadioStyle& style)
{
    radio.setStyle(&style);
    QFont font = radio.font();
    if (QFontInfo(font).family() != font.family()) {
        font.setStretch(kStandInStretch);
        radio.setFont(font);
    }
}
