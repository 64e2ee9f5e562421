// The sync folder's files, byte by byte: what is read of a file cut short,
// spoilt, from a newer version or not ours at all.
#include "Records.h"

#include <QTest>

using Progress::Event;

namespace {

Event Review(const QString &uid, int rating)
{
    Event event;
    event.type = Event::Type::Review;
    event.device = QStringLiteral("a1b2c3d4e5f60718");
    event.at = 1797000000;
    event.offset = 8 * 3600;
    event.uid = uid;
    event.seq = 7;
    event.formula = QStringLiteral("补益之剂/四君子汤");
    event.kind = Progress::Kind::Composition;
    event.rating = rating;
    event.elapsedDays = 3;
    event.durationMs = 41000;
    event.lines = 4;
    event.linesRight = 3;
    event.stability = 3.173;
    event.difficulty = 5.28;
    event.due = 1797259200;
    return event;
}

QString Described(const Event &e)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(int(e.type))
        .arg(e.device, e.uid, e.formula, e.key, e.value)
        .arg(e.at)
        .arg(e.rating)
        .arg(e.seq)
        + QStringLiteral(" %1 %2 %3 %4 %5 %6 %7 %8")
              .arg(e.offset)
              .arg(e.elapsedDays.value_or(-9))
              .arg(e.durationMs)
              .arg(e.lines)
              .arg(e.linesRight)
              .arg(e.stability)
              .arg(e.difficulty)
              .arg(e.due);
}

QStringList Described(const QList<Event> &events)
{
    QStringList described;
    for (const Event &event : events)
        described << Described(event);
    return described;
}

} // namespace

class TestSyncRecords : public QObject
{
    Q_OBJECT

private slots:
    void everyKindReadBack()
    {
        Event undo;
        undo.type = Event::Type::Undo;
        undo.device = QStringLiteral("ffff0000ffff0000");
        undo.at = 1797000100;
        undo.offset = -5 * 3600;
        undo.uid = QStringLiteral("{0b9c}");
        Event setting = undo;
        setting.type = Event::Type::Setting;
        setting.uid.clear();
        setting.key = Progress::ReviewKindsKey;
        setting.value = QStringLiteral("verse,name\n\"引号\"");
        Event name = undo;
        name.type = Event::Type::Name;
        name.uid.clear();
        name.value = QStringLiteral("书房 的 电脑");
        Event bare = Review(QStringLiteral("u2"), 1);
        bare.elapsedDays.reset();
        bare.durationMs = bare.lines = bare.linesRight = -1;
        const QList<Event> events{Review(QStringLiteral("u1"), 3), undo, setting, name, bare};
        QByteArray file = Sync::Head();
        for (const Event &event : events)
            file += Sync::Encode(event);
        QCOMPARE(file.count('\n'), 6); // one line each: a newline in a value is escaped
        const Sync::Decoded decoded = Sync::Decode(file);
        QCOMPARE(Described(decoded.events), Described(events));
        QCOMPARE(decoded.resume, file.size());
        QCOMPARE(decoded.spoilt, 0);
    }

    // Cut at every byte: only whole lines are read, and reading goes on from
    // the end of the last; what comes later is read from there.
    void cutAnywhere()
    {
        const QByteArray head = Sync::Head();
        const QByteArray first = Sync::Encode(Review(QStringLiteral("u1"), 3));
        const QByteArray second = Sync::Encode(Review(QStringLiteral("u2"), 1));
        const QByteArray file = head + first + second;
        for (qsizetype cut = 0; cut <= file.size(); ++cut) {
            const Sync::Decoded decoded = Sync::Decode(file.first(cut));
            const int whole = cut >= head.size() + first.size() + second.size() ? 2 : cut >= head.size() + first.size() ? 1 : 0;
            QCOMPARE(decoded.events.size(), whole);
            QVERIFY(!decoded.foreign);
            QCOMPARE(decoded.spoilt, 0);
            const qsizetype resume = cut < head.size()
                                         ? 0
                                         : head.size() + (whole >= 1 ? first.size() : 0) + (whole == 2 ? second.size() : 0);
            QCOMPARE(decoded.resume, resume);
            if (cut >= head.size()) {
                const Sync::Decoded rest = Sync::Decode(QByteArrayView(file).sliced(resume), false);
                QCOMPARE(rest.events.size(), 2 - whole);
            }
        }
    }

    void passedOver_data()
    {
        QTest::addColumn<QByteArray>("middle");
        QTest::addColumn<int>("spoilt");
        const QByteArray line = Sync::Encode(Review(QStringLiteral("u9"), 2));
        QByteArray flipped = line;
        flipped[40] = flipped[40] ^ 0x01;
        QTest::newRow("a byte changed") << flipped << 1;
        QTest::newRow("zeros a service left") << QByteArray(300, '\0') + '\n' << 1;
        QTest::newRow("cut short, then a line after it") << line.left(50) + '\n' << 1;
        const QByteArray future = R"({"t":"streak","dev":"x","at":1797000000,"days":12})";
        QTest::newRow("a kind a newer version writes")
            << QByteArray::number(Sync::Crc32(future), 16).rightJustified(8, '0') + ' ' + future + '\n' << 0;
        const QByteArray wrong = R"({"t":"review","dev":"x","at":1797000000,"id":"u","f":"a/b","k":"verse","r":7,"due":1})";
        QTest::newRow("a rating out of range")
            << QByteArray::number(Sync::Crc32(wrong), 16).rightJustified(8, '0') + ' ' + wrong + '\n' << 0;
    }
    void passedOver()
    {
        QFETCH(QByteArray, middle);
        QFETCH(int, spoilt);
        const QByteArray file = Sync::Head() + Sync::Encode(Review(QStringLiteral("u1"), 3)) + middle
                                + Sync::Encode(Review(QStringLiteral("u2"), 4));
        const Sync::Decoded decoded = Sync::Decode(file);
        QCOMPARE(Described(decoded.events),
                 Described(QList<Event>{Review(QStringLiteral("u1"), 3), Review(QStringLiteral("u2"), 4)}));
        QCOMPARE(decoded.spoilt, spoilt);
        QCOMPARE(decoded.resume, file.size());
    }

    void notOurs_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("empty, still arriving") << QByteArray() << false;
        QTest::newRow("half a head") << QByteArray("BRVS") << false;
        QTest::newRow("a head still without its end") << QByteArray("BRVSYNC 1") << false;
        QTest::newRow("another program's file") << QByteArray("<?xml version=\"1.0\"?>\n") << true;
        QTest::newRow("a head with no version") << QByteArray("BRVSYNC x\n") << true;
    }
    void notOurs()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, foreign);
        const Sync::Decoded decoded = Sync::Decode(file);
        QCOMPARE(decoded.foreign, foreign);
        QVERIFY(decoded.events.isEmpty());
        QCOMPARE(decoded.resume, 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncRecords)
#include "tst_syncrecords.moc"
