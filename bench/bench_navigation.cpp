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

    const QString text = Form1->Memo2->toPlainText();
    QString large;
    for (int i = 0; i < 100; ++i)
        large += text + QLatin1Char('\n');
    Form1->Memo2->selectAll();
    Form1->Memo2->insertPlainText(large); // as a paste does
    QApplication::processEvents();
    MedianJump(1);
    const double hundredfold = MedianJump(5);

    out << "repaint of the text box alone (baseline): " << repaint << " ms\n"
        << "jump, built-in text (" << text.size() << " units): " << builtIn << " ms (" << builtIn / repaint
        << " x baseline)\n"
        << "jump, 100x text (" << large.size() << " units): " << hundredfold << " ms (" << hundredfold / repaint
        << " x baseline)\n";
    return 0;
}
