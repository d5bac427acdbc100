#pragma once

// Colours made from the palette's, so that marks and highlighting suit both
// light and dark themes.

#include <QColor>

// `a` moved toward `b` by `towardB` (0: a, 1: b), channel by channel.
QColor Mix(const QColor& a, const QColor& b, double towardB);
