#include "app/Application.h"
#include "app/MainForm.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TForm1 Form1;
    Form1.show();
    return TApplication::exec();
}
