// The built-in texts as they stand in their boxes once the window is created.
#include "Harness.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>

namespace {

QStringList LinesOf(const QPlainTextEdit *box)
{
    return box->toPlainText().split(QLatin1Char('\n'));
}

// Counts UTF-16 code units without the line breaks, which the split has already removed. A text of
// 1142 lines is therefore 1141 units longer in its box than the sum returned here.
qsizetype CharsOf(const QStringList &lines)
{
    qsizetype n = 0;
    for (const QString &line : lines)
        n += line.size();
    return n;
}

// Half-width columns: an ASCII character takes one, anything else two.
int ColumnsOf(const QString &line)
{
    // For example, two ASCII letters followed by three Chinese characters give 2 + 3 * 2 = 8
    // columns. The limit of 66 used for the introduction is thus 33 full-width characters.
    int columns = 0;
    for (QChar c : line)
        columns += c.unicode() < 0x80 ? 1 : 2;
    return columns;
}

} // namespace

// One Reader serves all the tests, made before the first and destroyed after the last. The tests
// only read from its boxes, so none depends on another having run; a test that edits a text would
// change what later ones see.
class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { reader_ = std::make_unique<Reader>(false); }
    void cleanupTestCase() { reader_.reset(); }

    void fullTextForm();
    void categories_data();
    void categories();
    void introductionForm();

private:
    std::unique_ptr<Reader> reader_;
};

void TestTexts::fullTextForm()
{
    const QStringList lines = LinesOf(Form1->Memo2);
    QCOMPARE(lines.size(), 1142);
    QCOMPARE(CharsOf(lines), 13029);
    QVERIFY(lines.first().startsWith(QStringLiteral(">>>>>>一、")));
    QCOMPARE(lines.last(), QStringLiteral("小儿急慢惊风发　每服三丸自不妨"));

    // Each pattern is anchored at both ends and so describes a whole line. They must stay mutually
    // exclusive, because the loop below fails on a line that fits two of them as well as on one
    // that fits none.
    const QList<QPair<QString, QRegularExpression>> kinds{
        {"heading", QRegularExpression(QStringLiteral("^>{6}[一二三四五六七八九十]+、\\S{4}$"))},
        {"title", QRegularExpression(QStringLiteral("^[1-9][0-9]*[．.]\\S+$"))},
        {"verse", QRegularExpression(QStringLiteral("^\\S{7}\u3000\\S{6,7}$"))},
        {"marker", QRegularExpression(QStringLiteral("^增辑$"))},
        {"appendix", QRegularExpression(QStringLiteral("^附：\\((一|二)\\)\\S+$"))},
        {"blank", QRegularExpression(QStringLiteral("^$"))},
    };
    QMap<QString, int> counts;
    int asciiDotTitles = 0;
    for (const QString &line : lines) {
        QString kind;
        for (const auto &[name, pattern] : kinds) {
            if (pattern.match(line).hasMatch()) {
                QVERIFY2(kind.isEmpty(), qPrintable(line));
                kind = name;
            }
        }
        QVERIFY2(!kind.isEmpty(), qPrintable(QStringLiteral("a line of no kind: ") + line));
        ++counts[kind];
        if (kind == QLatin1String("title") && line.contains(QLatin1Char('.')))
            ++asciiDotTitles;
    }
    // The six counts add up to 20 + 307 + 723 + 16 + 2 + 74 = 1142, the number of lines checked
    // above. A change to the text has to keep both in step.
    const QMap<QString, int> expected{{"heading", 20}, {"title", 307}, {"verse", 723},
                                      {"marker", 16},  {"appendix", 2}, {"blank", 74}};
    QCOMPARE(counts, expected);
    QCOMPARE(asciiDotTitles, 7);
    // the numbering of the eleventh category skips 11 and is shown as it is
    const qsizetype eleventh = lines.indexOf(QStringLiteral(">>>>>>十一、祛寒之剂"));
    QCOMPARE(lines.indexOf(QStringLiteral("12．橘核丸"), eleventh), lines.indexOf(QStringLiteral("增辑"), eleventh) - 3);
    // Joining with a bar puts one before each line but the first, so the search finds "11．" only
    // at the start of a line. The first line of the slice is the heading itself and needs no bar.
    QVERIFY(!lines.mid(eleventh, 40).join(QLatin1Char('|')).contains(QStringLiteral("|11．")));
}

void TestTexts::categories_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("ordinal");
    QTest::addColumn<int>("headingLine");

    // Line numbers count from one. The name becomes the row's tag, which categories() reads back
    // as the expected list entry, and the position in this table becomes the list row, so the
    // order here matters.
    const QList<std::tuple<const char *, const char *, int>> table{
        {"补益之剂", "一", 1},       {"发表之剂", "二", 84},      {"攻里之剂", "三", 156},
        {"涌吐之剂", "四", 197},     {"和解之剂", "五", 210},     {"表里之剂", "六", 260},
        {"消补之剂", "七", 295},     {"理气之剂", "八", 325},     {"理血之剂", "九", 376},
        {"祛风之剂", "十", 444},     {"祛寒之剂", "十一", 504},   {"祛暑之剂", "十二", 560},
        {"利湿之剂", "十三", 584},   {"润燥之剂", "十四", 657},   {"泻火之剂", "十五", 721},
        {"除痰之剂", "十六", 839},   {"收涩之剂", "十七", 908},   {"杀虫之剂", "十八", 956},
        {"痈疡之剂", "十九", 972},   {"经产之剂", "二十", 1023},
    };
    int row = 0;
    for (const auto &[name, ordinal, line] : table)
        QTest::newRow(name) << row++ << QString::fromUtf8(ordinal) << line;
}

void TestTexts::categories()
{
    QFETCH(int, row);
    QFETCH(QString, ordinal);
    QFETCH(int, headingLine);
    const QString name = QString::fromUtf8(QTest::currentDataTag());

    QCOMPARE(Form1->ListBox1->count(), 20);
    QCOMPARE(Form1->ListBox1->item(row)->text(), name);

    const QString text = Form1->Memo2->toPlainText();
    // A single occurrence means that indexOf below can only find the heading, not a mention of the
    // category elsewhere.
    QCOMPARE(text.count(name), 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.at(headingLine - 1), QStringLiteral(">>>>>>") + ordinal + QStringLiteral("、") + name);
    // headings come in list order: the previous category's heading lies above
    if (row > 0) {
        const QString previous = Form1->ListBox1->item(row - 1)->text();
        QVERIFY(text.indexOf(previous) < text.indexOf(name));
    }
}

void TestTexts::introductionForm()
{
    const QStringList lines = LinesOf(Form1->Memo1);
    QCOMPARE(lines.size(), 28);
    QCOMPARE(CharsOf(lines), 868);
    for (int i = 0; i < lines.size(); ++i) {
        // The failure message gives the line number counted from one, while i counts from zero.
        QVERIFY2(ColumnsOf(lines.at(i)) <= 66, qPrintable(QString::number(i + 1)));
        QCOMPARE(lines.at(i).isEmpty(), i == 6); // line 7 alone is empty
    }
    QVERIFY(lines.first().startsWith(QStringLiteral("《Morvessa》")));
    // Index 19 is the twentieth line. Its trailing ideographic space belongs to the text, and the
    // line before has none, so trimming line ends or padding them would fail here.
    QVERIFY(lines.at(19).endsWith(QChar(0x3000)));
    QVERIFY(!lines.at(18).endsWith(QChar(0x3000)));
    QVERIFY(lines.at(20).contains(QStringLiteral("320")));
}

QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
