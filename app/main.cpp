#include "app/Application.h"
#include "app/MainForm.h"
#include "platform/FontWarmUp.h"

int main(int argc, char** argv)
{
    // Read while the application connects to the display, for the window's first text.
    TFontWarmUp fonts;
    TApplication application(argc, argv);
    fonts.Wait();
    TForm1 Form1;
    Form1.show();
    return TApplication::exec();
}
