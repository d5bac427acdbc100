#include "app/MessageBox.h"

#include <QMessageBox>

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
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}
