// The readings engine on the built-in text: the field's readings in their
// places, every place of a character with several readings accounted for,
// and lines that are not the text's.
#include "Readings.h"
#include "ReadingsExport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

QString BuiltInText()
{
    QFile file(QStringLiteral(":/content/fulltext.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no built-in text");
    return QString::fromUtf8(file.readAll());
}

// The readings of the characters of `line` in [from, from + length).
QStringList Spoken(const QString &line, qsizetype from, qsizetype length)
{
    QStringList spoken;
    for (const Readings::Reading &reading : Readings::OfLine(line))
        if (reading.start >= from && reading.start < from + length)
            spoken.append(Readings::Syllable(reading.syllable));
    return spoken;
}

} // namespace

class TestReadings : public QObject
{
    Q_OBJECT

private slots:
    void placesOfTheText_data();
    void placesOfTheText();
    void everyPlaceIsAccountedFor();
    void linesThatAreNotTheText_data();
    void linesThatAreNotTheText();
    void tooltipText();
    void aPlaceInAVeryLongLine();
    void aFormulaLongerThanAPage_data();
    void aFormulaLongerThanAPage();
};

void TestReadings::placesOfTheText_data()
{
    // A stretch of a line of the text (with what stands around it where the
    // stretch alone is ambiguous), the part to read, and its readings.
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("expected");
    const QList<std::array<const char *, 3>> rows = {
        {"四君子汤中和义　参术茯苓甘草比", "参术", "shēn zhú"},
        {"升阳益胃参术芪", "参术芪", "shēn zhú qí"},
        {"半夏人参兼炙草", "人参", "rén shēn"},
        {"姜葱淡豉与相参", "相参", "xiāng cān"},
        {"姜葱淡豉与相参", "淡豉", "dàn chǐ"},
        {"参苏饮内用陈皮", "参苏饮", "shēn sū yǐn"},
        {"更有知柏与杞菊", "知柏", "zhī bò"},
        {"柏子仁丸", "柏子仁", "bǎi zǐ rén"},
        {"侧柏艾荷生地协", "侧柏", "cè bǎi"},
        {"补肺阿胶马兜铃", "阿胶", "ē jiāo"},
        {"贝母射干薄", "射干薄", "shè gān bò"},
        {"枳实厚朴大黄", "厚朴", "hòu pò"},
        {"桑螵蛸散", "桑螵蛸散", "sāng piāo xiāo sǎn"},
        {"葛根汤", "葛根汤", "gé gēn tāng"},
        {"逍遥散用当归芍", "逍遥散", "xiāo yáo sǎn"},
        {"两方均能散风寒", "散风寒", "sàn fēng hán"},
        {"发热恶寒头项痛", "恶寒", "wù hán"},
        {"桑螵蛸散治便数", "便数", "biàn shuò"},
        {"少阴反热曷能康", "少阴", "shào yīn"},
        {"还少温调脾肾寒", "还少", "huán shào"},
        {"还少丹", "还少丹", "huán shào dān"},
        {"黄芪鳖甲地骨皮", "地骨皮", "dì gǔ pí"},
        {"为末等分米饮下", "为末", "wéi mò"},
        {"葶苈大枣", "葶苈", "tíng lì"},
        {"乳没胆星俱", "乳没", "rǔ mò"},
        {"赤苓枳壳兼碧", "枳壳", "zhǐ qiào"},
        {"瘀芎炮姜", "炮姜", "páo jiāng"},
        {"卒中痰迷服此", "卒中", "cù zhòng"},
        {"㖞僻偏枯口舌喑", "㖞僻", "wāi pì"},
        {"正偏头痛一时蠲", "蠲", "juān"},
        {"悸眩瞤惕", "瞤", "shùn"},
        {"痞硬噫气", "噫气", "ài qì"},
        {"调胃承气汤", "调胃", "tiáo wèi"},
        {"菊花茶调用亦臧", "茶调", "chá tiáo"},
        {"薄荷", "薄荷", "bò hé"},
        {"槟榔", "槟榔", "bīng láng"},
        {"咳血吐痰", "咳血吐痰", "ké xuè tǔ tán"},
        {"一切", "一切", "yī qiè"},
        {"斑龙丸用鹿胶霜　苓柏菟脂熟地黄", "苓柏菟脂", "líng bǎi tù zhī"},
        {"河车大造膝苁蓉　二地天冬杜柏从", "杜柏", "dù bò"},
        {"共末为丸好醋参", "为丸好醋参", "wéi wán hǎo cù cān"},
        {"专为大痈红肿尝", "专为", "zhuān wèi"},
        {"去参加入", "去参加入", "qù shēn jiā rù"},
        {"症细参详", "参详", "cān xiáng"},
        {"治便数", "治便数", "zhì biàn shuò"},
        {"风邪散见可通尝", "散见", "sàn jiàn"},
        {"升阳散火汤", "升阳散火汤", "shēng yáng sàn huǒ tāng"},
        {"肾着汤", "肾着汤", "shèn zhuó tāng"},
        {"诃粟壳", "粟壳", "sù qiào"},
        {"不用朴实伤上焦", "朴实", "pò shí"},
        {"苏治不差", "不差", "bù chài"},
        {"痰迷舌强服之", "舌强", "shé jiàng"},
        {"知　溺癃不", "溺癃", "niào lóng"},
        {"仲景柏皮", "柏皮", "bò pí"},
        {"地黄饮子", "地黄饮子", "dì huáng yǐn zǐ"},
        {"朱砂中恶尝", "中恶", "zhòng è"},
        {"崩中色黑殷", "黑殷", "hēi yān"},
        {"麦芽夏曲朴姜连", "夏曲朴", "xià qū pò"},
        // A herb's name cut to one character keeps the herb's reading.
        {"1．银翘散", "银翘散", "yín qiáo sǎn"},
        {"桑菊饮中桔梗翘", "桔梗翘", "jié gěng qiáo"},
        {"凉膈硝黄栀子翘", "栀子翘", "zhī zǐ qiáo"},
        {"甘桔连翘知木枳", "连翘", "lián qiáo"},
        // Words of the general lexicon that would cross a word's edge.
        {"奔豚汤治肾中邪", "肾中邪", "shèn zhōng xié"},
        {"为末等分米饮下", "为末等分米饮下", "wéi mò děng fēn mǐ yǐn xià"},
        {"中满分消汤朴乌", "中满分消汤", "zhōng mǎn fēn xiāo tāng"},
        // A place name, a verb's sense, the reading in use today.
        {"天台乌药木茴香", "天台", "tiān tāi"},
        {"2．天台乌药散", "天台", "tiān tāi"},
        {"或以菖蒲更五味", "更五味", "gēng wǔ wèi"},
        {"方由金匮此方辟", "辟", "pì"},
        {"三拗只用麻甘杏", "三拗", "sān ào"},
        {"更用黄芩加姜枣", "更", "gèng"},
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
}

void TestReadings::placesOfTheText()
{
    QFETCH(QString, context);
    QFETCH(QString, part);
    QFETCH(QString, expected);
    const QString text = BuiltInText();
    const qsizetype at = text.indexOf(context);
    QVERIFY2(at >= 0, "not in the text");
    const qsizetype lineStart = text.lastIndexOf(u'\n', at) + 1;
    const QString line = text.mid(lineStart, text.indexOf(u'\n', at) - lineStart);
    const qsizetype from = at - lineStart + context.indexOf(part);
    QCOMPARE(Spoken(line, from, part.size()).join(u' '), expected);
}

void TestReadings::everyPlaceIsAccountedFor()
{
    // Each character with more than one reading is read from a word of the
    // lexicon, as the field reads it alone, or by its usual reading where
    // that was checked to be right at all its places.
    QFile file(QStringLiteral(BREVANDIL_SOURCE_DIR "/src/text/usual.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QSet<char32_t> checked;
    for (const QByteArray &row : file.readAll().split('\n'))
        if (!row.startsWith('#'))
            for (const char32_t c : QString::fromUtf8(row).trimmed().toUcs4())
                checked.insert(c);
    const QString text = BuiltInText();
    QStringList unaccounted;
    QSet<char32_t> used;
    int places = 0;
    for (const QString &line : text.split(u'\n')) {
        for (const Readings::Reading &reading : Readings::OfLine(line)) {
            const char32_t c = line.mid(reading.start, reading.length).toUcs4().value(0);
            if (!Readings::HasOthers(c))
                continue;
            ++places;
            if (reading.source == Readings::Source::Usual) {
                used.insert(c);
                if (!checked.contains(c))
                    unaccounted.append(line.mid(qMax(0, reading.start - 3), 7));
            }
        }
    }
    QVERIFY2(places > 6000, qPrintable(QString::number(places)));
    QVERIFY2(unaccounted.isEmpty(), qPrintable(unaccounted.join(u' ')));
    // The list holds no character it need not.
    QStringList unused;
    for (const char32_t c : std::as_const(checked))
        if (!used.contains(c))
            unused.append(QString::fromUcs4(&c, 1));
    QVERIFY2(unused.isEmpty(), qPrintable(unused.join(QString())));
}

void TestReadings::linesThatAreNotTheText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected"); // one per character, "" for none
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("latin and digits") << QStringLiteral("ab 1") << QStringList{"", "", "", ""};
    QTest::newRow("punctuation and ideographic space")
        << QStringLiteral("黄柏，　白术。") << QStringList{"huáng", "bò", "", "", "bái", "zhú", ""};
    QTest::newRow("other scripts") << QStringLiteral("Ωж한あ") << QStringList{"", "", "", ""};
    // A character outside the BMP with a reading, one without, a lone half.
    QTest::newRow("outside the BMP")
        << (QStringLiteral("参") + QString::fromUcs4(U"\U00020000\U0002A6D6") + QChar(0xD800) + QStringLiteral("术"))
        << QStringList{"shēn", Readings::Syllable(Readings::Of(U'\U00020000').value(0)), "", "", "zhú"};
    QTest::newRow("an edited line") << QStringLiteral("技术参加") << QStringList{"jì", "shù", "cān", "jiā"};
}

void TestReadings::linesThatAreNotTheText()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QStringList spoken;
    qsizetype next = 0;
    for (const Readings::Reading &reading : Readings::OfLine(line)) {
        QCOMPARE(reading.start, next); // every character, in order, once
        next += reading.length;
        // A place read alone, from either half of a pair, reads the same.
        const Readings::Reading alone = Readings::At(line, next - 1);
        QCOMPARE(alone.start, reading.start);
        QCOMPARE(alone.syllable, reading.syllable);
        spoken.append(Readings::Syllable(reading.syllable));
    }
    QCOMPARE(next, line.size());
    QCOMPARE(spoken, expected);
}

void TestReadings::tooltipText()
{
    const QString line = QStringLiteral("当归　枳柏茱连");
    QCOMPARE(Readings::Describe(line, 1).section(u'\n', 0, 0), QStringLiteral("当归 dāng guī"));
    QVERIFY(Readings::Describe(line, 1).contains(QStringLiteral("\n当 又读 dàng")));
    // An abbreviation read alone: the character and its other readings.
    QCOMPARE(Readings::Describe(line, 4), QStringLiteral("柏 bò\n柏 又读 bǎi、bó"));
    QCOMPARE(Readings::Describe(line, 2), QString()); // the ideographic space
    QCOMPARE(Readings::Describe(QStringLiteral("黄柏"), 1).section(u'\n', 0, 0), QStringLiteral("黄柏 huáng bò"));
    QCOMPARE(Readings::Describe(line, 99), QString());

    // Only readings in use today, never a neutral tone of the one it has,
    // and a formula's name is one word.
    const QString verse = QStringLiteral("四逆散里用柴胡　芍药枳实甘草须");
    QCOMPARE(Readings::Describe(verse, 1).section(u'\n', 0, 0), QStringLiteral("四逆散 sì nì sǎn"));
    QCOMPARE(Readings::Describe(QStringLiteral("2．四逆散"), 3).section(u'\n', 0, 0), QStringLiteral("四逆散 sì nì sǎn"));
    for (const QString &tip : {Readings::Describe(verse, 12), Readings::Describe(verse, 13),
                               Readings::Describe(QStringLiteral("人参白术"), 0), Readings::Describe(QStringLiteral("四君子汤"), 2),
                               Readings::Describe(QStringLiteral("或加香砂"), 0)})
        for (const QString &noise : {QStringLiteral("又读 ren"), QStringLiteral("又读 zi"), QStringLiteral("hān"),
                                     QStringLiteral("zào"), QStringLiteral("yù")})
            QVERIFY2(!tip.contains(noise), qPrintable(tip));
    QCOMPARE(Readings::Describe(QStringLiteral("白术"), 1), QStringLiteral("白术 bái zhú\n术 又读 shù"));

    // The word shown is the word the character is read in, as the verse
    // reads: a word of the general lexicon never takes the first characters
    // of a field word beside it.
    const QString blood = QStringLiteral("等分生捣如泥煎　血热妄行止衄惬");
    QCOMPARE(Readings::Describe(blood, 11).section(u'\n', 0, 0), QStringLiteral("妄行 wàng xíng"));
    QCOMPARE(Readings::Describe(blood, 12).section(u'\n', 0, 0), QStringLiteral("止衄 zhǐ nǜ"));
    QCOMPARE(Readings::Describe(QStringLiteral("旋覆代赭用人参"), 5).section(u'\n', 0, 0), QStringLiteral("人参 rén shēn"));
    QCOMPARE(Readings::Describe(QStringLiteral("曲柏葛根苍白术"), 5).section(u'\n', 0, 0), QStringLiteral("白术 bái zhú"));

    // Where the field reads a word in two ways, class hears the first and
    // the tooltip names the other, once.
    QCOMPARE(Readings::Describe(QStringLiteral("为末等分米饮下"), 3), QStringLiteral("等分 děng fēn\n也读 děng fèn"));
    QCOMPARE(Readings::Describe(QStringLiteral("大黄枳朴蜜和丸"), 5).section(u'\n', 0, 1),
             QStringLiteral("和丸 hé wán\n也读 huó wán"));
    QVERIFY(!Readings::Describe(QStringLiteral("大黄枳朴蜜和丸"), 5).contains(QStringLiteral("、huó")));
    QCOMPARE(Readings::Describe(QStringLiteral("血淋热结服之良"), 1), QStringLiteral("淋 lín\n也读 lìn"));
    QVERIFY(!Readings::Describe(QStringLiteral("淋漓"), 0).contains(QStringLiteral("也读")));
}

void TestReadings::aPlaceInAVeryLongLine()
{
    // A megabyte of Han characters without a break: the place is read in a
    // stretch around it, and as the whole line reads it where both can see
    // the same words.
    QString line;
    while (line.size() < (1 << 20))
        line += QStringLiteral("黄柏知母人参白术");
    const qsizetype at = line.size() / 2 + 1;
    const Readings::Reading reading = Readings::At(line, at);
    QCOMPARE(reading.start, at);
    QCOMPARE(Readings::Syllable(reading.syllable), QStringLiteral("bò"));
    QCOMPARE(Readings::Describe(line, at).section(u'\n', 0, 0), QStringLiteral("黄柏 huáng bò"));
}

// A formula longer than a page, in each kind of export: it begins a page and
// goes on over the next ones under its title marked 续, every line of it
// printed once, and the contents give the page it begins on.
void TestReadings::aFormulaLongerThanAPage_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<bool>("composition");
    QTest::newRow("注音版") << false << false;
    QTest::newRow("默写纸") << true << false;
    QTest::newRow("组成表") << false << true;
}

void TestReadings::aFormulaLongerThanAPage()
{
    QFETCH(bool, sheet);
    QFETCH(bool, composition);
    // 升阳益胃汤's first line sixty times over, longer than a page in every form.
    const QString original = BuiltInText();
    const QString line = QStringLiteral("升阳益胃参术芪　黄连半夏草陈皮\n");
    QVERIFY(original.contains(line));
    const QString text = QString(original).replace(line, line.repeated(60));
    Readings::ExportOptions options;
    options.sheet = sheet;
    options.content = composition ? Readings::Content::Composition : Readings::Content::Verse;
    const QString html = QString::fromUtf8(Readings::ExportHtml(text, options));

    static const QRegularExpression continued(QStringLiteral("<section class=\"continued\">\n<h3>(.*?)</h3>"));
    QStringList titles;
    for (const QRegularExpressionMatch &match : continued.globalMatch(html)) {
        titles << match.captured(1).remove(QRegularExpression(QStringLiteral("<rt>.*?</rt>|<rp>.*?</rp>|<[^>]*>")));
        // At the head of a page, right under the running head.
        QVERIFY(html.left(match.capturedStart()).endsWith(QStringLiteral("</header>\n")));
    }
    const qsizetype pieces = titles.size();
    titles.removeAll(QStringLiteral("1．妊娠六合汤（续）")); // its herbs alone are longer than a page
    QVERIFY2(!titles.isEmpty() && titles.size() <= 4, qPrintable(titles.join(u' ')));
    QCOMPARE(titles, QStringList(titles.size(), QStringLiteral("2．升阳益胃汤（续）")));
    // Every line once: a line of cells, or a line of the verse beside the herbs.
    if (composition)
        QCOMPARE(html.count(QStringLiteral("<div class=\"v\">") + line.trimmed() + QStringLiteral("</div>")), 60);
    else
        QCOMPARE(html.count(QStringLiteral("<p>")),
                 QString::fromUtf8(Readings::ExportHtml(original, options)).count(QStringLiteral("<p>")) + 59);
    // The formula begins a page, the one the contents give.
    const qsizetype start = html.indexOf(QStringLiteral("<section>"), html.indexOf(QStringLiteral("<section>")) + 1);
    QVERIFY(html.left(start).endsWith(QStringLiteral("</header>\n")));
    const int front = 2 + int(html.count(QStringLiteral("<div class=\"toc\">")));
    static const QRegularExpression entry(QStringLiteral("data-page=\"(\\d+)\"><span>升阳益胃汤</span>"));
    QCOMPARE(entry.match(html).captured(1).toInt(),
             front + int(html.left(start).count(QStringLiteral("<div class=\"page"))) - 1);
    // In the contents once.
    QCOMPARE(html.count(QStringLiteral(" data-page=")),
             html.count(QStringLiteral("<h2")) + html.count(QStringLiteral("<h3>")) - pieces);
}

QTEST_GUILESS_MAIN(TestReadings)
#include "tst_readings.moc"
