// The traditional-to-simplified table compiled into the Windows build converts
// exactly as OpenCC does here.
#include "Simplifier.h"
#include "T2s.h"

#include <QFile>
#include <QTest>

class TestT2s : public QObject
{
    Q_OBJECT

private slots:
    void sameAsOpenCC();
};

void TestT2s::sameAsOpenCC()
{
    const Simplifier opencc;
    const Simplifier toTraditional(QStringLiteral("s2t.json"));
    QVERIFY(opencc.IsLoaded());
    QVERIFY(toTraditional.IsLoaded());

    // Every line of the text as it is, and written in traditional characters,
    // and the places where the conversions could part: phrases that overlap
    // or run into one another, characters outside the BMP, text that is not
    // Chinese.
    QFile file(QStringLiteral(":/content/fulltext.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList samples = QString::fromUtf8(file.readAll()).split(u'\n');
    const qsizetype lines = samples.size();
    for (qsizetype i = 0; i < lines; ++i)
        samples << toTraditional.Convert(samples[i]);
    samples << QString() << QStringLiteral("小柴胡湯") << QStringLiteral("乾薑") << QStringLiteral("藿香正氣散")
            << QStringLiteral("瞤動") << QStringLiteral("𥆧𠀀瞤") << QStringLiteral("乾乾淨淨的頭髮")
            << QStringLiteral("著作著手著名") << QStringLiteral("ABC 123 ü，。")
            << QStringLiteral("一目了然了無一物") << QStringLiteral("於是乎於心不忍");
    int converted = 0;
    for (const QString &sample : std::as_const(samples)) {
        const QString expected = opencc.Convert(sample);
        QCOMPARE(T2s::Convert(sample), expected);
        converted += expected != sample;
    }
    QVERIFY2(converted > lines / 2, "too few samples had anything to convert");
}

QTEST_GUILESS_MAIN(TestT2s)
#include "tst_t2s.moc"
