#pragma once

// Every file dialog of the program goes through here, so that tests can
// choose a file instead of a user.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

enum TFileDialogKind { fdOpen, fdSave };

struct TFileDialogRequest {
    QWidget* owner = nullptr;  // the dialog is modal to this window
    TFileDialogKind kind = fdOpen;
    QString caption;
    QString directory;        // where it starts
    QStringList nameFilters;  // "Assembly (*.s *.asm)", ...
};

// The chosen file's path; empty when the user cancelled.
using TFileDialogHandler = std::function<QString(const TFileDialogRequest&)>;

// Throws std::runtime_error when the dialog cannot be shown.
QString AskFileName(const TFileDialogRequest& request);

// Replaces how dialogs are shown; an empty handler restores the real dialogs.
// Returns the handler that was in place.
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler);
