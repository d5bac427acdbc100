#pragma once

// Every message box of the program goes through here, so that tests can
// answer them instead of a user.

#include <QString>

#include <functional>

class QWidget;

struct TMessageBoxRequest {
    QWidget* owner = nullptr;  // the box is modal to this window
    QString caption;
    QString text;
};

using TMessageBoxHandler = std::function<void(const TMessageBoxRequest&)>;

// Shows a modal box with the error icon and one OK button, and returns once it
// has been closed.
void ShowErrorBox(QWidget* owner, const QString& caption, const QString& text);

// Replaces how boxes are shown; an empty handler restores the real boxes.
// Returns the handler that was in place.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);
