#pragma once

// The assembler names lines of src.s, where the user's text starts after the
// six lines of the wrapper's head. This maps a line of its output back to the
// line of Input it is about.

#include "pipeline/AssemblerLines.h"

#include <QStringView>

#include <optional>

// For "src.s:N: ..." with the line N - kWrapperHeadLines inside Input's `inputLineCount`
// lines, that 1-based line of Input; otherwise nothing (another kind of line,
// or a line of the wrapper around the user's text).
std::optional<int> InputLineOfAssemblerLine(QStringView assemblerLine, int inputLineCount);
