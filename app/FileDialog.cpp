#include "app/FileDialog.h"

#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

TFileDialogHandler& CurrentHandler()
{
    static TFileDialogHandler handler;
    return handler;
}

}  // namespace

QString AskFileName(const TFileDialogRequest& request)
{
    if (const TFileDialogHandler& handler = CurrentHandler())
        return handler(request);
    // QFileDialog keeps its history and last folder in the user's settings
    // ("QtProject") when it closes. This program keeps nothing between runs:
    // they go to a folder of the dialog's own, removed with it.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error(
            QStringLiteral("Cannot create a temporary folder. %1").arg(scratch.errorString()).toStdString());
    // (The Windows registry, where native settings live there, cannot be
    // redirected; ini files everywhere can, and Unix's native ones are those.)
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
    QFileDialog dialog(request.owner, request.caption, request.directory);
    dialog.setNameFilters(request.nameFilters);
    if (request.kind == fdSave) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("s"));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}
