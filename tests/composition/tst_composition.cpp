// What is in each formula: the herbs of formulas as the field reads them
// (the shorthands that depend on the formula, number words, herbs inside a
// formula's name, characters that are herbs in one place and plain words in
// another), the rule the spans keep, and the data's own errors.
#include "Composition.h"
#include "HerbCheck.h"
#include "Simplifier.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace Composition;

namespace {

QString FullText()
{
    QFile file(QStringLiteral(":/content/fulltext.txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// "人参=参 白术=术": each herb with the characters the verse has for it ("~": none).
QString Described(const Formula &formula)
{
    QStringList herbs;
    for (const Herb &herb : formula.herbs)
        herbs << herb.name + u'=' + (herb.written.isEmpty() ? QStringLiteral("~") : herb.written);
    return herbs.join(u' ');
}

} // namespace

class TestComposition : public QObject
{
    Q_OBJECT

private slots:
    void builtInResolves()
    {
        const Table &table = BuiltIn();
        QVERIFY2(table.errors.isEmpty(), qPrintable(table.errors.join(u'\n')));
        QVERIFY(table.formulas.size() >= 60);
    }

    void asTheFieldReadsThem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("herbs");
        // The verse's order, the standard names, the written forms.
        QTest::newRow("shorthands") << "补益之剂/四君子汤" << "人参=参 白术=术 茯苓=茯苓 炙甘草=甘草";
        QTest::newRow("derived: added") << "补益之剂/六君子汤" << "人参=参 白术=术 茯苓=茯苓 炙甘草=甘草 半夏=夏 陈皮=陈";
        QTest::newRow("derived: taken away") << "补益之剂/异功散" << "人参=参 白术=术 茯苓=茯苓 炙甘草=甘草 陈皮=陈";
        QTest::newRow("number word: 二地黄") << "补益之剂/百合固金汤"
                                          << "百合=百合 生地黄=二地黄 熟地黄=二地黄 玄参=玄参 川贝母=贝母 桔梗=桔 "
                                             "甘草=甘 麦冬=麦冬 白芍=芍药 当归=当归";
        QTest::newRow("number words: 二冬, 三参") << "补益之剂/补心丹"
                                               << "柏子仁=柏 酸枣仁=枣仁 天冬=二冬 麦冬=二冬 生地黄=生地 当归=归身 "
                                                  "人参=三参 丹参=三参 玄参=三参 桔梗=桔梗 朱砂=朱砂 五味子=味 远志=远志 茯苓=茯苓";
        QTest::newRow("术 is 莪术 here") << "攻里之剂/木香槟榔丸"
                                        << "木香=木香 槟榔=槟榔 青皮=青陈皮 陈皮=青陈皮 枳壳=枳 黄柏=柏 吴茱萸=茱 "
                                           "黄连=连 三棱=棱 莪术=术 大黄=大黄 牵牛子=黑丑 香附=香附 芒硝=芒硝";
        QTest::newRow("参 is 玄参 here") << "发表之剂/竹叶柳蒡汤"
                                        << "淡竹叶=竹叶 西河柳=柳 牛蒡子=蒡 葛根=干葛 知母=知 蝉蜕=蝉衣 荆芥=荆芥 "
                                           "薄荷=薄荷 石膏=石膏 粳米=粳米 玄参=参 甘草=甘 麦冬=麦";
        QTest::newRow("herbs inside the name") << "和解之剂/小柴胡汤"
                                               << "柴胡=柴胡 半夏=半夏 人参=人参 炙甘草=甘草 黄芩=黄芩 生姜=姜 大枣=枣";
        QTest::newRow("与相参 is no herb") << "发表之剂/神白散" << "白芷=白芷 甘草=甘 生姜=姜 葱白=葱 淡豆豉=淡豉";
        QTest::newRow("和 is no herb; 龟鹿 twice") << "补益之剂/龟鹿二仙胶" << "人参=人参 枸杞子=枸杞 龟甲=龟鹿 鹿角=龟鹿";
        QTest::newRow("not in the verse, listed after") << "补益之剂/保元汤" << "肉桂=桂 炙甘草=草 人参=参 黄芪=芪 生姜=~";
        QTest::newRow("another formula's herbs") << "发表之剂/桂枝麻黄各半汤"
                                                 << "桂枝=桂枝 白芍=芍药 炙甘草=甘草 生姜=姜 大枣=枣 麻黄=麻黄 杏仁=杏仁";
        QTest::newRow("a base in another category") << "和解之剂/四兽饮"
                                                    << "人参=参 白术=术 茯苓=茯苓 炙甘草=甘草 半夏=夏 陈皮=陈 草果=果 乌梅=梅";
        QTest::newRow("归 of 引火归原 is no herb") << "补益之剂/归芍地黄丸"
                                                  << "熟地黄=熟地 山药=淮药 山茱萸=山萸 牡丹皮=丹皮 茯苓=苓 泽泻=泽 当归=归 白芍=芍";
    }

    void asTheFieldReadsThem()
    {
        QFETCH(QString, key);
        QFETCH(QString, herbs);
        const Formula *formula = BuiltIn().Find(key);
        QVERIFY2(formula, qPrintable(key));
        QCOMPARE(Described(*formula), herbs);
    }

    // Every span on the characters it names; no character in two herbs'
    // spans of one verse; a derived formula's herbs are its base's, less
    // what it takes away, with what it adds.
    void spansKeepTheirRule()
    {
        const QString text = FullText();
        const QStringList lines = text.split(u'\n');
        const Table &table = BuiltIn();
        QHash<int, QSet<QPair<int, int>>> taken; // text formula -> (line, column) of its herb spans
        QHash<QPair<int, int>, QString> owner;
        for (const Formula &formula : table.formulas) {
            QList<Herb> own = formula.herbs;
            own += formula.minus;
            for (const Herb &herb : std::as_const(own)) {
                if (!herb.span)
                    continue;
                const Span &span = *herb.span;
                QCOMPARE(lines.value(span.line).mid(span.column, span.length), herb.written);
                for (int c = span.column; c < span.column + span.length; ++c) {
                    const QPair<int, int> at(span.line, c);
                    // Two herbs share characters only as one span naming both.
                    const QString spanned = QStringLiteral("%1:%2+%3").arg(span.line).arg(span.column).arg(span.length);
                    QVERIFY2(!owner.contains(at) || owner[at] == spanned,
                             qPrintable(formula.key + u' ' + herb.name + u' ' + herb.written));
                    owner[at] = spanned;
                    taken[formula.text].insert(at);
                }
            }
            for (const Named &named : formula.names) {
                QVERIFY(named.span.length > 0 && named.span.column + named.span.length <= lines.value(named.span.line).size());
                QVERIFY2(table.Find(named.formula), qPrintable(formula.key + u' ' + named.formula));
            }
            if (!formula.base.isEmpty()) {
                const Formula *base = table.Find(formula.base);
                QVERIFY(base);
                QStringList expected, got;
                for (const Herb &herb : base->herbs)
                    if (std::none_of(formula.minus.cbegin(), formula.minus.cend(),
                                     [&herb](const Herb &h) { return h.name == herb.name; }))
                        expected << herb.name;
                for (const Herb &herb : formula.plus)
                    expected << herb.name;
                for (const Herb &herb : formula.herbs)
                    got << herb.name;
                // (what another whole formula brings comes between)
                for (const QString &name : std::as_const(expected))
                    QVERIFY2(got.contains(name), qPrintable(formula.key + u' ' + name));
                for (const Herb &herb : formula.minus)
                    QVERIFY2(!got.contains(herb.name), qPrintable(formula.key + u' ' + herb.name));
            }
        }
    }

    // A formula's herbs typed from memory, checked.
    void herbsTypedChecked_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("suggested");
        const QString sijunzi = QStringLiteral("补益之剂/四君子汤");
        QTest::newRow("any order") << sijunzi << "白术 人参 茯苓 炙甘草" << "" << "" << 3;
        QTest::newRow("the verse's shorthand") << sijunzi << "参、术、茯苓、甘草" << "" << "" << 3;
        QTest::newRow("traditional characters") << sijunzi << "人參，白朮，茯苓，炙甘草" << "" << "" << 3;
        QTest::newRow("full pinyin") << sijunzi << "renshen baizhu FULING zhigancao" << "" << "" << 3;
        QTest::newRow("甘草 for 炙甘草, where the verse writes 草") << "补益之剂/升阳益胃汤"
            << "人参 白术 黄芪 黄连 半夏 甘草 陈皮 茯苓 泽泻 防风 羌活 独活 柴胡 白芍 生姜 大枣" << "" << "" << 3;
        QTest::newRow("pinyin by syllables, toned") << sijunzi << "rén shēn bai2 zhu2 fu ling gān cǎo" << "" << "" << 3;
        QTest::newRow("syllables that name no herb") << sijunzi << "ren shen bai zhu fu ling gan xx" << "炙甘草"
                                                      << "gan、xx" << 2; // three of six: half
        QTest::newRow("typed twice, one missing") << sijunzi << "人参 人参 白术 茯苓" << "炙甘草" << "" << 2;
        QTest::newRow("a formula's name for its herbs") << "补益之剂/六君子汤" << "四君子汤 半夏 陈皮" << "" << "" << 3;
        QTest::newRow("the base's herb the derived one lacks") << "补益之剂/异功散" << "四君子汤 陈皮 半夏" << ""
                                                              << "半夏" << 2;
        QTest::newRow("a herb named in the formula's name") << "和解之剂/小柴胡汤" << "半夏 人参 甘草 黄芩 生姜 大枣"
                                                           << "柴胡" << "" << 2;
        QTest::newRow("another herb, and a word of nothing") << sijunzi << "人参 白术 茯苓 炙甘草 黄芪 xyz" << ""
                                                            << "黄芪、xyz" << 2; // four of six
        QTest::newRow("nothing typed") << sijunzi << "  " << "人参、白术、茯苓、炙甘草" << "" << 1;
        QTest::newRow("a megabyte") << sijunzi << QString(1 << 20, u'参') << "人参、白术、茯苓、炙甘草" << QString(32, u'参') << 1;
    }

    void herbsTypedChecked()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, missing);
        QFETCH(QString, extra);
        QFETCH(int, suggested);
        static Simplifier simplifier;
        static const QList<HerbEntry> herbs = Herbs(BuiltIn());
        const Formula *formula = BuiltIn().Find(key);
        QVERIFY(formula);
        const HerbCheck check = Check(BuiltIn(), herbs, *formula, typed,
                                      [](const QString &text) { return simplifier.Convert(text); });
        QCOMPARE(check.missing.join(u'、'), missing);
        QCOMPARE(check.extra.join(u'、'), extra);
        QCOMPARE(check.Suggested(), suggested);
        QCOMPARE(check.right.size() + check.missing.size(), formula->herbs.size());
    }

    // The data's faults are said, line by line, and leave the rest as it is.
    void faultsSaid_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("said");
        QTest::newRow("not in the verse") << "四君子汤: 人参=参 黄芪" << "「黄芪」 is not in the verse";
        QTest::newRow("which place") << "金匮肾气丸: 附子=附" << "「附」 stands 2 times in the verse: say which (#n)";
        QTest::newRow("no such place") << "金匮肾气丸: 附子=附#3" << "「附」 stands only 2 times";
        QTest::newRow("overlapping spans") << "四君子汤: 茯苓 茯神=苓甘" << "「苓甘」 overlaps another herb's characters";
        QTest::newRow("two herbs' characters") << "四君子汤: 茯苓 茯神=苓" << "「苓」 overlaps another herb's characters";
        QTest::newRow("no such formula") << "四物汤: 当归" << "no formula 补益之剂/四物汤 in the text";
        QTest::newRow("twice") << "四君子汤: 人参=参 人参=~" << "人参 twice";
        QTest::newRow("no base") << "四君子汤: 人参=参\n六君子汤<八珍汤: +半夏=夏#1" << "no formula 八珍汤 before it";
        QTest::newRow("taking away what is not there") << "四君子汤: 人参=参\n异功散<四君子汤: -半夏" << "takes away 半夏";
        QTest::newRow("signed in a main one") << "四君子汤: 人参=参 +半夏=夏#1" << "only a formula built on another";
        QTest::newRow("unsigned in a derived one") << "四君子汤: 人参=参\n六君子汤<四君子汤: 半夏=夏#1"
                                                   << "added (+) or taken away (-)";
    }

    void faultsSaid()
    {
        QFETCH(QString, line);
        QFETCH(QString, said);
        const Table table = Read(QStringLiteral("## 补益之剂\n") + line, FullText());
        QVERIFY2(table.errors.size() == 1 && table.errors.first().contains(said), qPrintable(table.errors.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestComposition)
#include "tst_composition.moc"
