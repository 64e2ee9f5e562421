// Times what is in each formula where the reader meets it: reading the data
// (the first use), the herb index window made and shown, the intersection of
// two and of five herbs, the side-by-side view of three formulas, the
// tooltip's look-up over a herb, a typed 组成 checked (as at each key of the
// drill), and the CSV export. Prints medians, each
// against a baseline measured in the same run: an empty dialog of the same
// size made and shown, one pass over the table's herbs, and writing the same
// number of bytes to a file.
#include "ComparisonWindow.h"
#include "HerbCheck.h"
#include "HerbIndexWindow.h"
#include "Measure.h"
#include "Placement.h"
#include "ReadingTips.h"
#include "Simplifier.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    ShowReader();
    QTextStream out(stdout);
    Figures(out);
    const double frame = 1000.0 / 60;
    out << "a frame at 60 Hz: " << frame << " ms\n";

    QFile dataFile(QStringLiteral(":/content/composition.txt")), textFile(QStringLiteral(":/content/fulltext.txt"));
    dataFile.open(QIODevice::ReadOnly);
    textFile.open(QIODevice::ReadOnly);
    const QString data = QString::fromUtf8(dataFile.readAll()), text = QString::fromUtf8(textFile.readAll());
    const double read = MedianOf(9, [&] { Composition::Read(data, text); });
    const Composition::Table &table = Composition::BuiltIn();
    out << "the data read and resolved (" << table.formulas.size() << " formulas), on first use: " << read << " ms\n";

    const double empty = MedianOf(9, [] {
        QDialog dialog(Form1);
        dialog.resize(560, 520);
        dialog.show();
        QApplication::processEvents();
    });
    const double index = MedianOf(9, [] {
        HerbIndexWindow window(Form1, Form1->Memo2);
        window.Open();
        QApplication::processEvents();
    });
    out << "an empty dialog of its size made and shown (baseline): " << empty << " ms\n"
        << "药物索引 made and shown: " << index << " ms (" << index / empty << " x baseline)\n";

    const QList<Composition::HerbEntry> herbs = Composition::Herbs(table);
    qsizetype seen = 0;
    const double pass = MedianOf(51, [&] {
        for (const Composition::HerbEntry &herb : herbs)
            seen += herb.formulas.size();
    });
    const auto indexOf = [&herbs](const QString &name) {
        for (int i = 0; i < herbs.size(); ++i)
            if (herbs[i].name == name)
                return i;
        return -1;
    };
    const QList<int> two = {indexOf(QStringLiteral("柴胡")), indexOf(QStringLiteral("黄芩"))};
    const QList<int> five = {indexOf(QStringLiteral("甘草")), indexOf(QStringLiteral("当归")), indexOf(QStringLiteral("川芎")),
                             indexOf(QStringLiteral("白芍")), indexOf(QStringLiteral("生姜"))};
    qsizetype found = 0;
    const double both = MedianOf(51, [&] { found += Composition::Containing(herbs, two).size(); });
    const double all = MedianOf(51, [&] { found += Composition::Containing(herbs, five).size(); });
    const double filter = MedianOf(51, [&] { found += Composition::Filter(herbs, QStringLiteral("bz")).size(); });
    out << "one pass over the " << herbs.size() << " herbs' formulas (baseline): " << pass << " ms\n"
        << "the formulas with 柴胡 and 黄芩: " << both << " ms (" << both / pass << " x baseline)\n"
        << "the formulas with 甘草, 当归, 川芎, 白芍 and 生姜: " << all << " ms (" << all / pass << " x baseline)\n"
        << "the filter by initials (bz): " << filter << " ms (" << filter / pass << " x baseline)\n";

    const QStringList keys = {QStringLiteral("补益之剂/四君子汤"), QStringLiteral("补益之剂/六君子汤"), QStringLiteral("补益之剂/异功散")};
    ComparisonWindow side(Form1);
    const double compare = MedianOf(9, [&] {
        side.Open(keys);
        QApplication::processEvents();
    });
    out << "类方比较 of three formulas shown: " << compare << " ms (" << compare / empty << " x the empty dialog)\n";

    // The tooltip over 术 of 四君子汤: the text box's own look-up, placed once.
    const QString box = Form1->Memo2->toPlainText();
    const int at = int(box.indexOf(QStringLiteral("参术茯苓"))) + 1;
    const Composition::Placement placed(table, box);
    const double placing = MedianOf(9, [&] { Composition::Placement again(table, box); });
    const double lookUp = MedianOf(51, [&] {
        for (int i = 0; i < 1000; ++i)
            found += placed.At(at).has_value();
    });
    out << "the data placed in the box's text (once an edit): " << placing << " ms\n"
        << "the tooltip's look-up of a herb: " << lookUp << " us\n"; // 1000 runs in ms = microseconds each

    // The drill's check of 升阳益胃汤's sixteen herbs, typed as a student
    // would: shorthand, traditional characters, pinyin by syllables, one
    // wrong; against one pass over the herbs' formulas, and a frame.
    Simplifier simplifier;
    const auto simplify = [&simplifier](const QString &typed) { return simplifier.Convert(typed); };
    const Composition::Formula &shengyang = table.formulas[table.byKey.value(QStringLiteral("补益之剂/升阳益胃汤"))];
    const QString typed = QStringLiteral("参 术 黃芪 huang lian 半夏 甘草 陳皮 茯苓 泽泻 fang feng 羌活 独活 柴胡 白芍 生姜 大枣 苍术");
    simplify(typed); // the converter loaded
    const double check = MedianOf(51, [&] {
        for (int i = 0; i < 100; ++i)
            found += Composition::Check(table, herbs, shengyang, typed, simplify).right.size();
    }) / 100;
    out << "a typed 组成 of " << shengyang.herbs.size() << " herbs checked (at each key of the drill): " << check * 1000
        << " us (" << check / pass << " x one pass over the herbs, " << check / frame << " x a frame)\n";

    QTemporaryDir folder;
    const QByteArray csv = Composition::Csv(table).toUtf8();
    const double write = MedianOf(9, [&] {
        QFile file(folder.filePath(QStringLiteral("plain.csv")));
        file.open(QIODevice::WriteOnly);
        file.write(csv);
    });
    const double exportCsv = MedianOf(9, [&] {
        QFile file(folder.filePath(QStringLiteral("组成表.csv")));
        file.open(QIODevice::WriteOnly);
        file.write(Composition::Csv(table).toUtf8());
    });
    out << "writing " << csv.size() / 1024 << " KB to a file (baseline): " << write << " ms\n"
        << "导出组成表 (" << table.formulas.size() << " formulas): " << exportCsv << " ms (" << exportCsv / write
        << " x baseline)\n";
    return seen + found < 0;
}
