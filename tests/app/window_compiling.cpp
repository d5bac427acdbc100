// A helper for tst_windowsignals: the real main window, started the way the
// program starts it, compiling the source given as the first argument (or
// read from the file named after an "@"). It
// says "compiling" once Compile has been pressed, then runs until it ends. A
// line "close" on its standard input closes the window as the user would. It
// says "ended" when Compile is enabled again.

#include "app/Application.h"
#include "app/MainForm.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// Says "ended" once the watched button is enabled again.
class TEnabledWatch : public QObject {
public:
    explicit TEnabledWatch(QWidget* button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled()) {
            std::puts("ended");
            std::fflush(stdout);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    if (argc < 2)
        return 2;
    TForm1 Form1;
    Form1.show();
    QString source = QString::fromLocal8Bit(argv[1]);
    if (source.startsWith(u'@')) {
        QFile file(source.mid(1));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        source = QString::fromLocal8Bit(file.readAll());
    }
    Form1.findChild<QPlainTextEdit*>(QStringLiteral("Input"))->setPlainText(source);
    Form1.findChild<QPushButton*>(QStringLiteral("Convert"))->click();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &Form1, [&] {
        char line[16] = {};
        if (::read(0, line, sizeof line - 1) <= 0 || QByteArray(line).startsWith("close"))
            Form1.close();
        input.setEnabled(false);
    });
    auto* convert = Form1.findChild<QPushButton*>(QStringLiteral("Convert"));
    TEnabledWatch ended(convert);
    std::puts("compiling");
    std::fflush(stdout);
    return TApplication::exec();
}
