// The yardstick of the window's cold start (bench_startup): a bare Qt window
// and nothing else, of the size given as "WIDTH HEIGHT" (the main window's,
// which bench_startup reads from the X server), fixed like the main window's.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(arguments.at(1).toInt(), arguments.at(2).toInt());
    window.show();
    return QApplication::exec();
}
