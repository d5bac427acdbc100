#include "app/Application.h"
#include "app/MainForm.h"
#include "pipeline/ExitCleanup.h"

#include <csignal>

int main(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    // Ended from outside: no tool left running, no work directory left behind.
    EndCleanlyOnSignals({SIGTERM, SIGHUP});
#endif
    TApplication application(argc, argv);
    TForm1 Form1;
    Form1.show();
    return TApplication::exec();
}
