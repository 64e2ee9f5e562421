// The floor for the start-up benchmark: a bare Qt Widgets program that shows
// one empty window of the reader's fixed size.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(566, 598);
    window.setWindowTitle(QStringLiteral("floor"));
    window.show();
    return app.exec();
}
