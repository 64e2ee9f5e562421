// Times the whole category jump (find, scroll, select, layout and the repaint
// it causes) on the built-in text and on a text 100 times larger pasted into
// the box. Prints medians; the baseline is a repaint of the box alone.
#include "Forms.h"
#include "StdCtrls.h"
#include "Themes.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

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
            QElapsedTimer timer;
            timer.start();
            emit list->OnClick();
            Form1->Memo2->viewport()->repaint();
            samples.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    return Median(samples);
}

double MedianRepaint(int times)
{
    std::vector<double> samples;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        Form1->Memo2->viewport()->repaint();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    TStyleManager::TrySetStyle(QStringLiteral("Sky"));
    Application->CreateForm(Form1);
    Form1->PageControl1->setCurrentIndex(1);
    Form1->show();
    QApplication::processEvents();
    MedianJump(1); // warm-up

    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(3);
    const double repaint = MedianRepaint(200);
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
