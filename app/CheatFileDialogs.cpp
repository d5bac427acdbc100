#include "app/CheatFileDialogs.h"

#include "app/AddCodeDialog.h"

#include <QInputDialog>

namespace {

TAddCodeDialogHandler& AddCodeHandler()
{
    static TAddCodeDialogHandler handler;
    return handler;
}

TPickCodeDialogHandler& PickCodeHandler()
{
    static TPickCodeDialogHandler handler;
    return handler;
}

}  // namespace

std::optional<TAddCodeChoice> AskAddCode(const TAddCodeRequest& request)
{
    if (const TAddCodeDialogHandler& handler = AddCodeHandler())
        return handler(request);
    TAddCodeDialog dialog(request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

std::optional<int> AskPickCode(const TPickCodeRequest& request)
{
    if (const TPickCodeDialogHandler& handler = PickCodeHandler())
        return handler(request);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(request.owner, QStringLiteral("Open Code"), request.label, request.codes, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    const int index = int(request.codes.indexOf(chosen));
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

TAddCodeDialogHandler SetAddCodeDialogHandler(TAddCodeDialogHandler handler)
{
    return std::exchange(AddCodeHandler(), std::move(handler));
}

TPickCodeDialogHandler SetPickCodeDialogHandler(TPickCodeDialogHandler handler)
{
    return std::exchange(PickCodeHandler(), std::move(handler));
}
