// Times the practice window: a line typed and checked, and a 1 MB paste into
// its field checked, with the window open on the built-in text. Prints
// medians; the baseline is a repaint of the window alone.
#include "Measure.h"
#include "PracticeWindow.h"
#include "ReaderTools.h"

#include <QLineEdit>

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    ShowReader();
    Form1->findChild<ReaderTools *>()->OpenPractice(0);
    auto *practice = Form1->findChild<PracticeWindow *>();
    auto *field = practice->findChild<QLineEdit *>(QStringLiteral("PracticeField"));
    QApplication::processEvents();

    const auto hide = [&] { practice->RevealAll(false); };
    const double repaint = MedianOf(50, [&] { practice->repaint(); });
    const double line = MedianOf(50, [&] {
        field->setText(QStringLiteral("四君子汤中和义　参术茯苓甘草北"));
        practice->CheckTyped();
        practice->repaint();
    }, hide);
    const QString paste(512 * 1024, QChar(0x6C64));
    const double pasted = MedianOf(5, [&] {
        field->insert(paste);
        practice->CheckTyped();
        practice->repaint();
    }, hide);

    QTextStream out(stdout);
    Figures(out);
    out << "repaint of the practice window alone (baseline): " << repaint << " ms\n"
        << "a typed line checked and shown: " << line << " ms (" << line / repaint << " x baseline)\n"
        << "a 1 MB paste into the field checked and shown: " << pasted << " ms (" << pasted / repaint
        << " x baseline)\n";
    return 0;
}
