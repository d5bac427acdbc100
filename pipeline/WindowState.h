#pragma once

#include "listing/CodeListing.h"
#include "pipeline/LineSink.h"

#include <QString>

// The part of the main window that a compile works on. The window implements
// it over its controls; tests and the command-line front end implement it
// over plain state.
class TWindowState {
public:
    virtual ~TWindowState() = default;

    // The text of Input, lines separated by "\n".
    virtual QString SourceText() const = 0;

    // Errors: emptied when a compile starts, then the capture's output target.
    virtual TLineSink& ErrorLines() = 0;

    virtual void SetOutputText(const QString& text) = 0;

    // The enabled state of Compile; enabling it again marks the end of a compile.
    virtual void SetCompileEnabled(bool enabled) = 0;

    // Read when the listing is built, not when Compile was pressed.
    virtual TCodeStyle SelectedCodeStyle() const = 0;

    // A modal box captioned "Error" with the error icon and one OK button,
    // owned by the window; returns once the user has closed it.
    virtual void ShowErrorMessage(const QString& text) = 0;
};
