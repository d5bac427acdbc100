/*
 * Blends two colours linearly in RGB; alpha is not blended, so the result is opaque.
 */
#include "app/ColorMix.h"

QColor Mix(const QColor& a, const QColor& b, double towardB)
{
    auto mix = [towardB](double x, double y) { return x + (y - x) * towardB; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())));
}
