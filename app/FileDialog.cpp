#include "app/FileDialog.h"

#include <QFileDialog>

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
