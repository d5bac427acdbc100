// A helper for tst_windowsignals: the real main window, started the way the
// program starts it, compiling the source given as the first argument. It
// says "compiling" once Compile has been pressed, then runs until it ends.

#include "app/Application.h"
#include "app/MainForm.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    if (argc < 2)
        return 2;
    TForm1 Form1;
    Form1.show();
    Form1.findChild<QPlainTextEdit*>(QStringLiteral("Input"))->setPlainText(QString::fromLocal8Bit(argv[1]));
    Form1.findChild<QPushButton*>(QStringLiteral("Convert"))->click();
    std::puts("compiling");
    std::fflush(stdout);
    return TApplication::exec();
}
