// Recalling what is in a formula, without widgets: the herbs typed in any
// order, the gaps of the verse filled one by one, the name from the verse;
// what each finds right and the rating it suggests.
#include "Drill.h"
#include "FormulaNames.h"
#include "Placement.h"
#include "Simplifier.h"

#include <QTest>

using namespace Practice;

namespace {

const Composition::Formula &Of(const QString &key)
{
    const Composition::Table &table = Composition::BuiltIn();
    return table.formulas[table.byKey.value(key)];
}

// The built-in text's formula whose verse describes `key`.
int InText(const QString &key)
{
    return Of(key).text;
}

QStringList VerseOf(const Composition::Placement &placement, int formula)
{
    QStringList lines;
    const TextIndex::Index &index = placement.Index();
    for (const int line : index.formulas[formula].verses)
        lines << placement.Text().mid(index.LineStart(line), index.lines[line].length);
    return lines;
}

// "0:0+1 人参": each span's line, column and length, and its herbs.
QStringList Described(const QList<Span> &spans)
{
    QStringList described;
    for (const Span &span : spans)
        described << QStringLiteral("%1:%2+%3 %4").arg(span.line).arg(span.column).arg(span.length).arg(span.herbs.join(u'、'));
    return described;
}

} // namespace

class TestDrill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        herbs_ = Composition::Herbs(Composition::BuiltIn());
        placement_ = std::make_unique<Composition::Placement>(Composition::BuiltIn(), Composition::BuiltIn().text);
    }

    // Where the herbs and the name stand in the verse: one span for two
    // herbs written as one, a derived formula's in the verse of its base.
    void marks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("herbs");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("四君子汤") << "补益之剂/四君子汤"
                              << QStringList{"0:8+1 人参", "0:9+1 白术", "0:10+2 茯苓", "0:12+2 炙甘草"}
                              << QStringList{"0:0+4 "};
        QTest::newRow("六君子汤, in its base's verse")
            << "补益之剂/六君子汤" << QStringList{"0:8+1 人参", "0:9+1 白术", "0:10+2 茯苓", "0:12+2 炙甘草", "1:2+1 半夏", "1:3+1 陈皮"}
            << QStringList{"1:5+2 "};
        QTest::newRow("二地黄: two herbs, one span")
            << "补益之剂/百合固金汤"
            << QStringList{"0:0+2 百合", "0:4+3 生地黄、熟地黄", "0:8+2 玄参", "0:10+2 川贝母", "0:12+1 桔梗", "0:13+1 甘草",
                           "1:0+2 麦冬", "1:2+2 白芍", "1:4+2 当归"}
            << QStringList{"0:0+4 "};
    }
    void marks()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, herbs);
        QFETCH(QStringList, names);
        const Marks marks = MarksOf(*placement_, InText(key), Of(key));
        QCOMPARE(Described(marks.herbs), herbs);
        QCOMPARE(Described(marks.names), names);
    }

    // 组成: each herb ticked as it is typed, then the check and the rating
    // it suggests.
    void composition_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("suggested");
        QTest::newRow("all, any order, shorthand") << "补益之剂/四君子汤" << "甘草 茯苓、术 参" << QStringList{"人参", "白术", "茯苓", "炙甘草"}
                                                  << QStringList{} << QStringList{} << 3;
        QTest::newRow("traditional, pinyin") << "补益之剂/四君子汤" << "人參 bai zhu 茯苓 甘草"
                                             << QStringList{"人参", "白术", "茯苓", "炙甘草"} << QStringList{} << QStringList{} << 3;
        QTest::newRow("one missing") << "补益之剂/四君子汤" << "人参 白术 茯苓" << QStringList{"人参", "白术", "茯苓"}
                                     << QStringList{"炙甘草"} << QStringList{} << 2;
        QTest::newRow("a base herb the derived one lacks is extra")
            << "补益之剂/异功散" << "人参 白术 茯苓 甘草 陈皮 半夏" << QStringList{"人参", "白术", "茯苓", "炙甘草", "陈皮"}
            << QStringList{} << QStringList{"半夏"} << 2;
        QTest::newRow("typed twice counts once") << "补益之剂/四君子汤" << "人参 人参 白术 茯苓 甘草"
                                                 << QStringList{"人参", "白术", "茯苓", "炙甘草"} << QStringList{} << QStringList{} << 3;
        QTest::newRow("nothing") << "攻里之剂/大承气汤" << "" << QStringList{} << QStringList{"芒硝", "枳实", "厚朴", "大黄"}
                                 << QStringList{} << 1;
        // The rating by the share recalled, extra herbs counting against it.
        QTest::newRow("half") << "补益之剂/四君子汤" << "人参 白术" << QStringList{"人参", "白术"}
                              << QStringList{"茯苓", "炙甘草"} << QStringList{} << 2;
        QTest::newRow("under half") << "补益之剂/四君子汤" << "人参 当归" << QStringList{"人参"}
                                    << QStringList{"白术", "茯苓", "炙甘草"} << QStringList{"当归"} << 1;
        QTest::newRow("15 of 16 and one extra")
            << "补益之剂/升阳益胃汤" << "人参 白术 黄芪 黄连 半夏 甘草 陈皮 茯苓 泽泻 防风 羌活 独活 白芍 生姜 大枣 当归"
            << QStringList{"人参", "白术", "黄芪", "黄连", "半夏", "炙甘草", "陈皮", "茯苓", "泽泻", "防风", "羌活", "独活",
                           "白芍", "生姜", "大枣"}
            << QStringList{"柴胡"} << QStringList{"当归"} << 2;
        // What textbooks accept: the source's own names, other names of a herb.
        const QStringList shenqi{"熟地黄", "山药", "山茱萸", "牡丹皮", "茯苓", "泽泻", "附子", "肉桂"};
        QTest::newRow("as its source writes it") << "补益之剂/金匮肾气丸" << "干地黄 山药 山萸肉 泽泻 茯苓 牡丹皮 桂枝 附子"
                                                 << shenqi << QStringList{} << QStringList{} << 3;
        QTest::newRow("other names, each alone") << "补益之剂/金匮肾气丸" << "地黄 萸肉 怀山药 桂枝"
            << QStringList{"熟地黄", "山药", "山茱萸", "肉桂"} << QStringList{"牡丹皮", "茯苓", "泽泻", "附子"} << QStringList{}
            << 2;
        QTest::newRow("芍药 by the formula") << "攻里之剂/芍药汤" << "芍药 黄芩 黄连 大黄 肉桂 甘草 槟榔 木香 当归"
            << QStringList{"白芍", "黄芩", "黄连", "大黄", "肉桂", "甘草", "槟榔", "木香", "当归"} << QStringList{}
            << QStringList{} << 3;
        QTest::newRow("the directions' ginger and jujube not asked") << "补益之剂/六君子汤" << "人参 白术 茯苓 甘草 半夏 陈皮"
            << QStringList{"人参", "白术", "茯苓", "炙甘草", "半夏", "陈皮"} << QStringList{} << QStringList{} << 3;
    }
    void composition()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QStringList, named);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, extra);
        QFETCH(int, suggested);
        const Marks marks = MarksOf(*placement_, InText(key), Of(key));
        HerbDrill drill(Composition::BuiltIn(), herbs_, Of(key), VerseOf(*placement_, InText(key)), marks.herbs,
                        [this](const QString &text) { return simplifier_.Convert(text); });
        QVERIFY(!drill.Done());
        QCOMPARE(drill.Named(typed), named);
        drill.Check(typed);
        QVERIFY(drill.Done());
        QCOMPARE(drill.Result().right, named);
        QCOMPARE(drill.Result().missing, missing);
        QCOMPARE(drill.Result().extra, extra);
        QCOMPARE(drill.Suggested(), suggested);
        drill.Reset();
        QVERIFY(!drill.Done());
    }

    // 填空: the gaps filled in the verse's order, each by its own herbs.
    void gaps()
    {
        const QString key = QStringLiteral("补益之剂/百合固金汤");
        const Marks marks = MarksOf(*placement_, InText(key), Of(key));
        HerbDrill drill(Composition::BuiltIn(), herbs_, Of(key), VerseOf(*placement_, InText(key)), marks.herbs);
        QCOMPARE(drill.NextGap(), 0);
        QVERIFY(drill.Fill(QStringLiteral("百合")));
        QVERIFY(!drill.Fill(QStringLiteral("生地黄"))); // the gap names both 地黄
        QCOMPARE(drill.GapState(1), HerbDrill::Gap::Wrong);
        QCOMPARE(drill.GapTyped(1), QStringLiteral("生地黄"));
        QVERIFY(drill.Fill(QStringLiteral("xuan shen")));
        QVERIFY(!drill.Fill(QStringLiteral("桔梗"))); // the formula's, not this gap's
        drill.Give();
        QCOMPARE(drill.GapState(4), HerbDrill::Gap::Given);
        QVERIFY(!drill.Fill(QString())); // nothing typed: shown, not recalled
        QCOMPARE(drill.GapState(5), HerbDrill::Gap::Given);
        QVERIFY(!drill.Done());
        for (const char *herb : {"麦冬", "芍药", "当归"})
            QVERIFY(drill.Fill(QString::fromUtf8(herb)));
        QVERIFY(drill.Done());
        QCOMPARE(drill.NextGap(), -1);
        QVERIFY(!drill.Fill(QStringLiteral("百合")));
        QCOMPARE(drill.GapsRight(), 5);
        QCOMPARE(drill.Suggested(), 2); // five of nine: more than half
        drill.Reset();
        QCOMPARE(drill.NextGap(), 0);
        for (int i = 0; i < marks.herbs.size(); ++i)
            QVERIFY(drill.Fill(marks.herbs[i].herbs.join(u' ')));
        QCOMPARE(drill.Suggested(), 3);
    }

    // 方名: the name as the verse hides it and as textbooks give it.
    void name_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        const QString sijunzi = QStringLiteral("补益之剂/四君子汤");
        QTest::newRow("as written") << sijunzi << "四君子汤" << true;
        QTest::newRow("traditional, spaced") << sijunzi << " 四君子湯 " << true;
        QTest::newRow("without its ending") << sijunzi << "四君子" << true;
        QTest::newRow("another") << sijunzi << "六君子汤" << false;
        QTest::newRow("nothing") << sijunzi << "" << false;
        QTest::newRow("the verse's own form") << "补益之剂/六君子汤" << "六君" << true;
        QTest::newRow("the verse's form in pinyin") << "补益之剂/六君子汤" << "liujun" << true;
        QTest::newRow("the verse's four masks") << "泻火之剂/当归龙荟丸" << "当归龙荟" << true;
        QTest::newRow("another name") << "补益之剂/补心丹" << "天王补心丹" << true;
        QTest::newRow("another name, no ending") << "补益之剂/补心丹" << "天王补心" << true;
        QTest::newRow("another name, pinyin") << "攻里之剂/脾约丸" << "ma zi ren wan" << true;
        QTest::newRow("full pinyin") << "泻火之剂/左金丸" << "zuojinwan" << true;
        QTest::newRow("pinyin with tones") << "泻火之剂/左金丸" << "Zuǒ jīn wán" << true;
        QTest::newRow("pinyin, no ending") << "泻火之剂/左金丸" << "zuojin" << true;
        QTest::newRow("another ending") << "泻火之剂/左金丸" << "左金汤" << false;
        QTest::newRow("pinyin initials") << "泻火之剂/左金丸" << "zjw" << false;
        QTest::newRow("no ending, two formulas") << "和解之剂/四逆散" << "四逆" << false;
        QTest::newRow("the other's ending") << "和解之剂/四逆散" << "四逆汤" << false;
        QTest::newRow("no ending, two formulas, pinyin") << "和解之剂/四逆散" << "sini" << false;
    }
    void name()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(bool, right);
        QVERIFY2(Composition::BuiltIn().Find(key), qPrintable(key));
        NameDrill drill(Composition::BuiltIn(), Of(key), VerseOf(*placement_, InText(key)),
                        MarksOf(*placement_, InText(key), Of(key)).names,
                        [this](const QString &text) { return simplifier_.Convert(text); });
        QVERIFY(!drill.Names().isEmpty());
        QVERIFY(!drill.Done());
        QCOMPARE(drill.Check(typed), right);
        QVERIFY(drill.Done());
        QCOMPARE(drill.Suggested(), right ? 3 : 1);
        drill.Reset();
        QVERIFY(!drill.Done());
    }

    // The other names of content/formula-names.txt are of formulas of the
    // data, and none is the name of any formula.
    void otherNames()
    {
        QSet<QString> names;
        for (const Composition::Formula &formula : Composition::BuiltIn().formulas)
            names.insert(formula.name);
        QVERIFY(Composition::OtherNames().size() > 40);
        for (auto it = Composition::OtherNames().cbegin(); it != Composition::OtherNames().cend(); ++it) {
            QVERIFY2(names.contains(it.key()), qPrintable(it.key()));
            for (const QString &other : it.value())
                QVERIFY2(!names.contains(other), qPrintable(other));
        }
    }

private:
    QList<Composition::HerbEntry> herbs_;
    std::unique_ptr<Composition::Placement> placement_;
    Simplifier simplifier_;
};

QTEST_GUILESS_MAIN(TestDrill)
#include "tst_drill.moc"
