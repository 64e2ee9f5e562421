// Times the practice window: a line typed and checked, and a 1 MB paste into
// its field checked, with the window open on the built-in text. Prints
// medians; the baseline is a repaint of the window alone.
#include "Forms.h"
#include "PracticeWindow.h"
#include "ReaderTools.h"
#include "Themes.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

double MedianOf(int times, const std::function<void()> &prepare, const std::function<void()> &action)
{
    std::vector<double> samples;
    for (int i = 0; i < times; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        action();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    TStyleManager::TrySetStyle(QStringLiteral("Sky"));
    Application->CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();
    Form1->findChild<ReaderTools *>()->OpenPractice(0);
    auto *practice = Form1->findChild<PracticeWindow *>();
    auto *field = practice->findChild<QLineEdit *>(QStringLiteral("PracticeField"));
    QApplication::processEvents();

    const auto hide = [&] { practice->RevealAll(false); };
    const double repaint = MedianOf(50, [] {}, [&] { practice->repaint(); });
    const double line = MedianOf(50, hide, [&] {
        field->setText(QStringLiteral("四君子汤中和义　参术茯苓甘草北"));
        practice->CheckTyped();
        practice->repaint();
    });
    const QString paste(512 * 1024, QChar(0x6C64));
    const double pasted = MedianOf(5, hide, [&] {
        field->insert(paste);
        practice->CheckTyped();
        practice->repaint();
    });

    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(3);
    out << "repaint of the practice window alone (baseline): " << repaint << " ms\n"
        << "a typed line checked and shown: " << line << " ms (" << line / repaint << " x baseline)\n"
        << "a 1 MB paste into the field checked and shown: " << pasted << " ms (" << pasted / repaint
        << " x baseline)\n";
    return 0;
}
