#include "app/ClassicRadioStyle.h"

#include <QApplication>
#include <QRadioButton>
#include <QStyleFactory>

#include <algorithm>

namespace {

constexpr int kIndicatorSize = 13;
constexpr int kLabelSpacing = 4;
constexpr int kStretchStep = 5;

QStyle* FreshApplicationStyle()
{
    // The proxy owns its base, so it cannot be the application's own object.
    QStyle* style = QStyleFactory::create(QApplication::style()->name());
    return style != nullptr ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

bool AllFit(const QList<QRadioButton*>& radios)
{
    return std::all_of(radios.cbegin(), radios.cend(), [](const QRadioButton* radio) {
        const QWidget* parent = radio->parentWidget();
        return parent == nullptr || radio->sizeHint().width() <= parent->width() - radio->x();
    });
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

void UseClassicRadioLook(const QList<QRadioButton*>& radios, TClassicRadioStyle& style)
{
    for (QRadioButton* radio : radios)
        radio->setStyle(&style);
    for (int stretch = 100 - kStretchStep; !AllFit(radios) && stretch >= kNarrowestCaptionStretch;
         stretch -= kStretchStep) {
        for (QRadioButton* radio : radios) {
            QFont font = radio->font();
            font.setStretch(stretch);
            radio->setFont(font);
        }
    }
}
