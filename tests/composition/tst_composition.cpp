// What is in each formula: the herbs of formulas as the field reads them
// (the shorthands that depend on the formula, number words, herbs inside a
// formula's name, characters that are herbs in one place and plain words in
// another, what the directions add, the alternatives textbooks accept), the
// rule the spans keep (each in its formula's own verse), the herbs typed as
// a drill takes them, and the data's own errors.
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

// "人参=参 白术=术": each herb with the characters the verse has for it ("~":
// none), as the data writes it: 生姜（用法）=~ for an adjunct of the
// directions, 熟地黄|原干地黄=熟地 with an alternative.
QString Described(const Formula &formula)
{
    QStringList herbs;
    for (const Herb &herb : formula.herbs) {
        QString item = herb.name + (herb.adjunct ? QStringLiteral("（用法）") : QString());
        for (const Alternative &alternative : herb.alternatives)
            item += (alternative.source ? QStringLiteral("|原") : QStringLiteral("|或")) + alternative.name;
        herbs << item + u'=' + (herb.written.isEmpty() ? QStringLiteral("~") : herb.written);
    }
    return herbs.join(u' ');
}

// Where a herb of a formula is tied: "300:姜" (the full text's line, from 1,
// and the characters), or "~".
QString TiedAt(const Formula &formula, const QString &name)
{
    for (const Herb &herb : formula.herbs)
        if (herb.name == name)
            return herb.span ? QStringLiteral("%1:%2").arg(herb.span->line + 1).arg(herb.written) : QStringLiteral("~");
    return QStringLiteral("(none)");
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
        QTest::newRow("derived: added, with its own adjuncts")
            << "补益之剂/六君子汤" << "人参=参 白术=术 茯苓=茯苓 炙甘草=甘草 半夏=夏 陈皮=陈 生姜（用法）=~ 大枣（用法）=~";
        QTest::newRow("derived: taken away") << "补益之剂/异功散"
                                             << "人参=参 白术=术 茯苓=茯苓 炙甘草=甘草 陈皮=陈 生姜（用法）=~ 大枣（用法）=~";
        QTest::newRow("derived: the base's adjuncts not inherited") << "补益之剂/香砂六君子汤"
            << "人参=参 白术=术 茯苓=茯苓 炙甘草=甘草 半夏=夏 陈皮=陈 木香=香 砂仁=砂 生姜（用法）=~";
        QTest::newRow("温胆汤: no 二陈汤's 乌梅, its own 大枣") << "除痰之剂/温胆汤"
            << "半夏=半夏 陈皮=陈 茯苓=茯苓 炙甘草=甘草 竹茹=竹茹 枳实=枳实 生姜（用法）=~ 大枣（用法）=~";
        QTest::newRow("导痰汤: no 乌梅") << "除痰之剂/导痰汤"
                                        << "半夏=半夏 陈皮=陈 茯苓=茯苓 炙甘草=甘草 天南星=星 枳实=枳 生姜（用法）=~";
        QTest::newRow("the verse's alternatives: the source's") << "补益之剂/金匮肾气丸"
            << "熟地黄|原干地黄=熟地 山药=淮药 山茱萸=山萸 牡丹皮=丹皮 茯苓=苓 泽泻=泽 附子=附 肉桂|原桂枝=桂";
        QTest::newRow("alternatives are not inherited") << "补益之剂/六味地黄丸"
                                                       << "熟地黄=熟地 山药=淮药 山茱萸=山萸 牡丹皮=丹皮 茯苓=苓 泽泻=泽";
        QTest::newRow("another textbook's choice") << "理血之剂/犀角地黄汤" << "犀角=犀角 生地黄=地黄 赤芍|或白芍=芍药 牡丹皮=丹";
        QTest::newRow("decoction ginger, unnamed, and 炙甘草 as the source writes it")
            << "补益之剂/黄芪鳖甲散"
            << "黄芪=黄芪 鳖甲=鳖甲 地骨皮=地骨皮 秦艽=艽 紫菀=菀 人参=参 茯苓=苓 柴胡=柴 半夏=半 知母=知 "
               "生地黄=地黄 赤芍=芍药 天冬=天冬 肉桂=桂 炙甘草=甘 桔梗=桔 桑白皮=桑皮 生姜（用法）=~";
        QTest::newRow("白虎汤's 甘草 is 炙") << "泻火之剂/白虎汤" << "石膏=石膏 知母=知母 炙甘草=甘草 粳米=粳米";
        QTest::newRow("中满分消汤: 生姜 and 干姜, twenty-one") << "利湿之剂/中满分消汤"
            << "厚朴=朴 川乌=乌 当归=归 吴茱萸=萸 麻黄=麻 半夏=夏 荜澄茄=荜 升麻=升 柴胡=胡 木香=香 干姜=姜 "
               "草果|原草豆蔻=草果 人参=参 黄芪=芪 泽泻=泽 黄连=连 黄柏=柏 茯苓=苓 青皮=青 益智仁=益智 生姜=~";
        QTest::newRow("神犀丹's 金汁") << "泻火之剂/神犀丹"
            << "犀角=犀 黄芩=芩 玄参=元参 石菖蒲=菖蒲 生地黄=生地 淡豆豉=豉 天花粉=粉 金银花=银 连翘=翘 "
               "板蓝根=蓝 紫草=紫草 金汁=~";
        QTest::newRow("processed forms: 炮姜 and 生姜") << "理气之剂/乌药顺气汤"
            << "乌药=乌药 川芎=芎 白芷=芷 炮姜=姜 橘红=橘红 枳壳=枳 桔梗=桔 麻黄=麻黄 僵蚕=僵蚕 炙甘草=炙草 "
               "生姜（用法）=姜 大枣（用法）=~";
        QTest::newRow("the verse's 黑姜 is 炮姜, its source's 干姜 the alternative") << "祛寒之剂/理中汤"
                                                                           << "炙甘草=甘草 人参=人参 白术=术 炮姜|原干姜=黑姜";
        QTest::newRow("the verse's plain 姜 and 甘草, the source's 炮 and 炙") << "痈疡之剂/托里温中汤"
            << "炮姜=姜 附子=附 羌活=羌 小茴香=茴 木香=木 丁香=丁 沉香=沉 陈皮=陈皮 益智仁=益智 炙甘草=甘草 "
               "生姜（用法）=~";
        QTest::newRow("千金羊肉汤: 四物's 地黄 and its 桂, with 千金's writing") << "经产之剂/千金羊肉汤"
            << "当归=当归 生姜=姜 羊肉=羊肉 熟地黄|原干地黄=四物 白芍=四物 川芎=四物 甘草=甘 肉桂|原桂心=桂";
        QTest::newRow("姜炭 is not 炮姜") << "痈疡之剂/阳和汤"
                                        << "熟地黄=熟地 鹿角胶=鹿胶 姜炭=姜炭 肉桂=桂 麻黄=麻黄 白芥子=白芥 甘草=草";
        QTest::newRow("紫苏饮: only 白术 for 川芎, its own 姜 and 葱") << "经产之剂/紫苏饮"
            << "紫苏叶=紫苏 大腹皮=大腹皮 人参=参 炙甘草=甘 陈皮=陈 当归=归 白芍=芍 川芎=川芎 "
               "生姜（用法）=~ 葱白（用法）=~";
        QTest::newRow("a vehicle the verse says it is decocted with") << "经产之剂/黑神散"
            << "熟地黄=熟地黄 当归=归 白芍=芍 炙甘草=甘草 肉桂=桂 炮姜=炮姜 蒲黄=蒲黄 黑豆=黑豆 童便（用法）=童便 "
               "酒（用法）=酒";
        QTest::newRow("a formula its verse names whole: no 诗中未言") << "经产之剂/妊娠六合汤"
                                                                    << "熟地黄=四物 白芍=四物 当归=四物 川芎=四物";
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
        QTest::newRow("与相参 is no herb") << "发表之剂/神白散"
                                          << "白芷=白芷 甘草=甘 生姜（用法）=姜 葱白（用法）=葱 淡豆豉（用法）=淡豉";
        QTest::newRow("和 is no herb; 龟鹿 twice") << "补益之剂/龟鹿二仙胶" << "人参=人参 枸杞子=枸杞 龟甲=龟鹿 鹿角=龟鹿";
        QTest::newRow("not in the verse, listed after") << "补益之剂/保元汤" << "肉桂=桂 炙甘草=草 人参=参 黄芪=芪 生姜（用法）=~";
        QTest::newRow("another formula's herbs, by the verse's name for it") << "发表之剂/桂枝麻黄各半汤"
                                                 << "桂枝=桂枝 白芍=芍药 炙甘草=甘草 生姜=姜 大枣=枣 麻黄=麻 杏仁=麻";
        QTest::newRow("a base in another category, by the verse's name for it") << "和解之剂/四兽饮"
            << "人参=六君 白术=六君 茯苓=六君 炙甘草=六君 半夏=六君 陈皮=六君 草果=果 乌梅=梅 生姜=~ 大枣=~";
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

    // A formula's herbs lie in its own verse: an inherited one on the
    // characters of that verse that name it, or its formula, else on none.
    void tiedToItsOwnVerse_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("herb");
        QTest::addColumn<QString>("tied");
        QTest::newRow("柴平汤's 姜枣: its own 煎加姜枣") << "消补之剂/柴平汤" << "生姜" << "300:姜";
        QTest::newRow("柴平汤's 柴胡: 小柴 of its line") << "消补之剂/柴平汤" << "柴胡" << "300:小柴";
        QTest::newRow("附子泻心汤's 附: 恶寒加附, not the name") << "泻火之剂/附子泻心汤" << "附子" << "730:附";
        QTest::newRow("八珍汤's 四君: 四物汤's verse") << "理血之剂/八珍汤" << "人参" << "379:四君子";
        QTest::newRow("十全大补汤, through 八珍汤") << "理血之剂/十全大补汤" << "白术" << "379:四君子";
        QTest::newRow("胃风汤, through 十全大补汤") << "理血之剂/胃风汤" << "茯苓" << "379:四君子";
        QTest::newRow("十四味建中汤: 十全大补 in 小建中汤's verse") << "补益之剂/十四味建中汤" << "人参" << "32:十全大补";
        QTest::newRow("桂枝加大黄汤: 桂枝 in its name") << "表里之剂/桂枝加大黄汤" << "桂枝" << "264:桂枝";
        QTest::newRow("桂枝加大黄汤: 芍药 not named") << "表里之剂/桂枝加大黄汤" << "白芍" << "~";
        QTest::newRow("防己黄芪汤: its own 术甘") << "利湿之剂/防己黄芪汤" << "白术" << "597:术";
        QTest::newRow("葛根汤: 桂枝汤 named whole") << "发表之剂/葛根汤" << "大枣" << "98:桂枝汤";
    }

    void tiedToItsOwnVerse()
    {
        QFETCH(QString, key);
        QFETCH(QString, herb);
        QFETCH(QString, tied);
        const Formula *formula = BuiltIn().Find(key);
        QVERIFY2(formula, qPrintable(key));
        QCOMPARE(TiedAt(*formula, herb), tied);
    }

    // Formulas a verse names are described, each once; what it offers
    // without a name is not.
    void describedOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("十全大补汤, once") << "十全大补汤" << QStringList{"理血之剂/十全大补汤"};
        QTest::newRow("千金羊肉汤") << "千金羊肉汤" << QStringList{"经产之剂/千金羊肉汤"};
        QTest::newRow("秦艽苍术汤") << "秦艽苍术汤" << QStringList{"理血之剂/秦艽苍术汤"};
        QTest::newRow("秦艽防风汤") << "秦艽防风汤" << QStringList{"理血之剂/秦艽防风汤"};
        QTest::newRow("烧盐方") << "烧盐方" << QStringList{"涌吐之剂/烧盐方"};
        QTest::newRow("或加附子: no formula") << "附子理中汤" << QStringList{};
        QTest::newRow("或用五加易桑白: no formula") << "五皮散" << QStringList{};
        QTest::newRow("two formulas of one name") << "地黄饮子" << QStringList{"祛风之剂/地黄饮子", "润燥之剂/地黄饮子"};
    }

    void describedOnce()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, keys);
        QStringList found;
        for (const Formula &formula : BuiltIn().formulas)
            if (formula.name == name)
                found << formula.key;
        QCOMPARE(found, keys);
    }

    // What the 组成 window shows: alternatives beside their herbs, no
    // 诗中未言 for herbs a verse names by a formula's name.
    void linesShown_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");
        QTest::newRow("the source's writing") << "补益之剂/金匮肾气丸"
            << "组成：熟地黄（原方干地黄）、山药、山茱萸、牡丹皮、茯苓、泽泻、附子、肉桂（原方桂枝）";
        QTest::newRow("another textbook's") << "理血之剂/犀角地黄汤" << "组成：犀角、生地黄、赤芍（或用白芍）、牡丹皮";
        QTest::newRow("四物 for its four herbs") << "经产之剂/妊娠六合汤" << "组成：熟地黄、白芍、当归、川芎";
        QTest::newRow("unnamed adjuncts said apart") << "消补之剂/平胃散" << "组成：苍术、厚朴、陈皮、炙甘草；诗中未言：生姜、大枣";
    }

    void linesShown()
    {
        QFETCH(QString, key);
        QFETCH(QString, line);
        const Formula *formula = BuiltIn().Find(key);
        QVERIFY2(formula, qPrintable(key));
        QCOMPARE(Lines({formula}, BuiltIn()).value(0), line);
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
            const QList<int> &verses = table.index.formulas[formula.text].verses;
            for (const Herb &herb : std::as_const(own)) {
                if (!herb.span)
                    continue;
                const Span &span = *herb.span;
                QCOMPARE(lines.value(span.line).mid(span.column, span.length), herb.written);
                // In its own verse, never another formula's.
                QVERIFY2(verses.contains(span.line), qPrintable(formula.key + u' ' + herb.name));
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
                    if (!herb.adjunct && std::none_of(formula.minus.cbegin(), formula.minus.cend(),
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
        // As textbooks accept them: the formula's alternatives, the synonyms.
        const QString shenqi = QStringLiteral("补益之剂/金匮肾气丸");
        QTest::newRow("金匮肾气丸 as its source writes it") << shenqi << "干地黄 山药 山萸肉 泽泻 茯苓 牡丹皮 桂枝 附子" << ""
                                                            << "" << 3;
        QTest::newRow("地黄, 萸肉, 怀山药, 丹皮") << shenqi << "地黄 怀山药 萸肉 泽泻 茯苓 丹皮 肉桂 附子" << "" << "" << 3;
        QTest::newRow("another name in pinyin") << shenqi << "shudihuang huaishanyao shanyurou zexie fuling danpi guizhi fuzi"
                                                << "" << "" << 3;
        QTest::newRow("桂枝 where the formula has 肉桂 and no alternative") << "补益之剂/右归饮"
            << "附子 桂枝 山茱萸 杜仲 熟地黄 炙甘草 山药 枸杞子" << "肉桂" << "桂枝" << 2;
        QTest::newRow("芍药 is the 白芍 a formula has") << "补益之剂/升阳益胃汤"
            << "人参 白术 黄芪 黄连 半夏 甘草 陈皮 茯苓 泽泻 防风 羌活 独活 柴胡 芍药 生姜 大枣" << "" << "" << 3;
        QTest::newRow("芍药 is the 赤芍 another has") << "理血之剂/血府逐瘀汤"
            << "当归 生地 桃仁 红花 枳壳 牛膝 川芎 柴胡 芍药 甘草 桔梗" << "" << "" << 3;
        QTest::newRow("地黄 twice: both of 二地黄") << "补益之剂/百合固金汤"
            << "百合 地黄 地黄 玄参 贝母 桔梗 甘草 麦冬 白芍 当归" << "" << "" << 3;
        QTest::newRow("another name of a herb the formula has not") << sijunzi << "人参 白术 茯苓 炙甘草 山萸肉" << ""
                                                                   << "山茱萸" << 2;
        QTest::newRow("the decoction's 生姜、大枣 not asked") << "消补之剂/平胃散" << "苍术 厚朴 陈皮 甘草" << "" << "" << 3;
        QTest::newRow("…and right when typed") << "消补之剂/平胃散" << "苍术 厚朴 陈皮 甘草 生姜 大枣" << "" << "" << 3;
        QTest::newRow("a formula's name without its adjuncts") << "补益之剂/香砂六君子汤" << "六君子汤 木香 砂仁" << "" << ""
                                                               << 3;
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
        const qsizetype adjunctsLeft = std::count_if(formula->herbs.cbegin(), formula->herbs.cend(), [&check](const Herb &h) {
            return h.adjunct && !check.right.contains(h.name);
        });
        QCOMPARE(check.right.size() + check.missing.size() + adjunctsLeft, formula->herbs.size());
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
        QTest::newRow("no base") << "四君子汤: 人参=参\n六君子汤<八珍汤: +半夏=夏#1" << "no formula 八珍汤 to build on";
        QTest::newRow("built on itself") << "四君子汤: 人参=参\n六君子汤<异功散: +半夏=夏#1\n异功散<六君子汤: -半夏"
                                         << "built on itself";
        QTest::newRow("an alternative without whose") << "四君子汤: 人参|党参=参" << "say whose the alternative is";
        QTest::newRow("what is taken away is named only") << "四君子汤: 人参=参\n异功散<四君子汤: -人参（用法）"
                                                          << "what is taken away is named only";
        QTest::newRow("the base's adjunct is not its herb") << "四君子汤: 人参=参 生姜（用法）=~\n异功散<四君子汤: -生姜=~"
                                                            << "takes away 生姜";
        QTest::newRow("taking away what is not there") << "四君子汤: 人参=参\n异功散<四君子汤: -半夏" << "takes away 半夏";
        QTest::newRow("signed in a main one") << "四君子汤: 人参=参 +半夏=夏#1" << "only a formula built on another";
        QTest::newRow("named again, but not inherited") << "四君子汤: 人参=参\n六君子汤<四君子汤: 半夏=夏#1"
                                                        << "which it has not from 四君子汤 (add it with +)";
    }

    void faultsSaid()
    {
        QFETCH(QString, line);
        QFETCH(QString, said);
        const Table table = Read(QStringLiteral("## 补益之剂\n") + line, FullText());
        QVERIFY2(table.errors.size() == 1 && table.errors.first().contains(said), qPrintable(table.errors.join(u'\n')));
    }

    // The synonyms' faults, likewise.
    void synonymFaultsSaid_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("said");
        QTest::newRow("no reason") << "人参: 山参" << "say why";
        QTest::newRow("no such herb") << "党参: 潞党  # why" << "党参 is no herb of the data";
        QTest::newRow("another herb's standard name") << "人参: 茯苓  # why" << "茯苓 is a herb's standard name";
        QTest::newRow("a herb twice") << "人参: 山参  # why\n人参: 园参  # why" << "人参 has a line already";
        QTest::newRow("no colon") << "人参 山参  # why" << "no ':'";
    }

    void synonymFaultsSaid()
    {
        QFETCH(QString, line);
        QFETCH(QString, said);
        const Table table = Read(QStringLiteral("## 补益之剂\n四君子汤: 人参=参 白术=术 茯苓 炙甘草=甘草"), FullText(), line);
        QVERIFY2(table.errors.size() == 1 && table.errors.first().contains(said), qPrintable(table.errors.join(u'\n')));
        QVERIFY(line.contains(u'\n') || table.byAlias.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestComposition)
#include "tst_composition.moc"
