// The floor of the benchmark: the least a Qt 6 Widgets program costs, one
// plain window. Closing it hides it and the program stays, as a program
// living in the notification area would.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bench Floor"));
    window.resize(400, 160);
    window.show();
    return app.exec();
}
