#include "app/MessageBox.h"

#include <QMessageBox>
#include <QWidget>

namespace {

TMessageBoxHandler& CurrentHandler()
{
    static TMessageBoxHandler handler;
    return handler;
}

}  // namespace

void ShowErrorBox(QWidget* owner, const QString& caption, const QString& text)
{
    if (const TMessageBoxHandler& handler = CurrentHandler()) {
        handler({owner, caption, text});
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    // A box is a window of its own, and takes no font from its owner.
    if (owner != nullptr)
        box.setFont(owner->window()->font());
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}
