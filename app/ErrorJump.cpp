#include "app/ErrorJump.h"

std::optional<int> InputLineOfAssemblerLine(QStringView assemblerLine, int inputLineCount)
{
    // The rule is the pipeline's, shared with vendrel-cli's messages.
    return UserLineOfAssemblerLine(assemblerLine, inputLineCount);
}
