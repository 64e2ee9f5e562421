// The text floor for the start-up benchmark: a bare Qt Widgets program that
// shows one window of the reader's size holding one plain-text box with the
// introduction, in the face and pixel size of the reader's introduction box.
// No banner, no style sheet, no other controls.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    QFile intro(QStringLiteral(BREVANDIL_INTRO));
    intro.open(QIODevice::ReadOnly);
    QWidget window;
    window.setFixedSize(566, 598);
    window.setWindowTitle(QStringLiteral("text floor"));
    auto *text = new QPlainTextEdit(&window);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(16);
    text->setFont(font);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(QString::fromUtf8(intro.readAll()));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    window.show();
    return app.exec();
}
