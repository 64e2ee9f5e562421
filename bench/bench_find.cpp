// Times the find window: one keystroke's update of the results (search and
// list) with the index ready, and reading the index, on the built-in text and
// on a text 100 times larger pasted into the box; and a 1 MB paste into the
// field. Prints medians; the baseline is a repaint of the results list alone.
#include "FindWindow.h"
#include "Measure.h"
#include "ReaderTools.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

namespace {

// Queries typed a key at a time: characters, pinyin, initials, traditional.
const QStringList Typed = {
    QStringLiteral("x"), QStringLiteral("xi"), QStringLiteral("xia"), QStringLiteral("xiao"),
    QStringLiteral("xiaoc"), QStringLiteral("xiaoch"), QStringLiteral("xcht"), QStringLiteral("细"),
    QStringLiteral("细辛"), QStringLiteral("柴胡"), QStringLiteral("小柴胡湯"), QStringLiteral("dhyz"),
    QStringLiteral("汤"), QStringLiteral("理血"),
};

// The median over the queries of one keystroke's update, list painted.
double MedianKeystroke(QLineEdit *field, QListView *list, int rounds)
{
    std::vector<double> samples;
    for (int round = 0; round < rounds; ++round)
        for (const QString &query : Typed)
            samples.push_back(Milliseconds([&] {
                field->setText(query);
                list->viewport()->repaint();
            }));
    return Median(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    ShowReader();

    ReaderTools *tools = Form1->findChild<ReaderTools *>();
    FindWindow *find = tools->Find();
    tools->OpenFind();
    QApplication::processEvents();
    auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
    auto *list = find->findChild<QListView *>(QStringLiteral("FindResults"));
    MedianKeystroke(field, list, 1); // warm-up: OpenCC, the index, the fonts

    QTextStream out(stdout);
    Figures(out);
    const double repaint = MedianOf(200, [&] { list->viewport()->repaint(); });
    out << "repaint of the results list alone (baseline): " << repaint << " ms\n";

    const auto measure = [&](const QString &label) {
        const double index = MedianOf(20, [&] {
            find->Search().SetStale();
            find->Search().Index(); // reading the text from the box, then its structure
        });
        const double keystroke = MedianKeystroke(field, list, 5);
        out << "index, " << label << " (" << Form1->Memo2->document()->characterCount() - 1 << " units): " << index
            << " ms\n"
            << "keystroke, " << label << ": " << keystroke << " ms (" << keystroke / repaint << " x baseline)\n";
    };
    measure(QStringLiteral("built-in text"));

    PasteHundredfold();
    MedianKeystroke(field, list, 1);
    measure(QStringLiteral("100x text"));

    // A 1 MB paste into the field (the field keeps its first 32767 characters).
    const QString paste(512 * 1024, QChar(0x6C64));
    const double pasted = MedianOf(5, [&] {
        field->clear();
        field->insert(paste);
        list->viewport()->repaint();
    });
    out << "1 MB paste into the field, 100x text: " << pasted << " ms\n";
    return 0;
}
