#pragma once

// What the compile tells the user when a resource limit (platform/ToolLimits.h)
// ended a tool.

#include "platform/ToolLimits.h"

#include <QString>

#include <optional>

// The sentence naming the limit that ended `tool` ("The assembler"), from the
// signal that ended it (nothing when it exited) and what it printed; empty
// when no limit did.
QString LimitThatEnded(const QString& tool, const TToolLimits& limits, std::optional<int> signal,
                       const QString& printed);
