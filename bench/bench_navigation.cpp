// Times the whole category jump (find, scroll, select, layout and the repaint
// it causes) on the built-in text and on a text 100 times larger pasted into
// the box. Prints medians; the baseline is a repaint of the box alone.
#include "Measure.h"
#include "StdCtrls.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// One jump per category, `rounds` times over, each as the list reports a selection.
double MedianJump(int rounds)
{
    std::vector<double> samples;
    TListBox *list = Form1->ListBox1;
    for (int round = 0; round < rounds; ++round) {
        for (int row = 0; row < list->count(); ++row) {
            {
                const QSignalBlocker blocker(list);
                list->setCurrentRow(row);
            }
            samples.push_back(Milliseconds([list] {
                emit list->OnClick();
                Form1->Memo2->viewport()->repaint();
            }));
        }
    }
    return Median(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    ShowReader();
    Form1->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    MedianJump(1); // warm-up

    QTextStream out(stdout);
    Figures(out);
    const double repaint = MedianOf(200, [] { Form1->Memo2->viewport()->repaint(); });
    const double builtIn = MedianJump(10);

    const qsizetype builtInSize = Form1->Memo2->toPlainText().size();
    const qsizetype largeSize = PasteHundredfold();
    MedianJump(1);
    const double hundredfold = MedianJump(5);

    out << "repaint of the text box alone (baseline): " << repaint << " ms\n"
        << "jump, built-in text (" << builtInSize << " units): " << builtIn << " ms (" << builtIn / repaint
        << " x baseline)\n"
        << "jump, 100x text (" << largeSize << " units): " << hundredfold << " ms (" << hundredfold / repaint
        << " x baseline)\n";
    return 0;
}
