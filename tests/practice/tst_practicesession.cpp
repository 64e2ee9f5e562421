// A sitting of the practice without widgets: the formula shown and its
// lines, the checks, the rating each suggests, ratings and their undo, and
// today's review by kind of card, over the text as it stands.
#include "Session.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace Practice;

namespace {

QString FullText()
{
    QFile file(QStringLiteral(":/content/fulltext.txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

const QString Sijunzi = QStringLiteral("补益之剂/四君子汤");

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        tracker_ = std::make_unique<Progress::Tracker>(nullptr, folder_->filePath(QStringLiteral("progress.sqlite")));
        document_ = std::make_unique<QTextDocument>();
        document_->setPlainText(FullText());
        session_ = std::make_unique<Session>(document_.get(), tracker_.get());
    }
    void cleanup()
    {
        session_.reset();
        document_.reset();
        tracker_.reset();
        folder_.reset();
    }

    // Each row a sitting: steps, one a line, and what it leaves.
    //   open KEY · queue KINDS · kind KIND · type TEXT · reveal · all · hide ·
    //   firsts · rate N · undo · next · place · cards (六君子汤's and 四君子汤's
    //   reps) · derived on|off (附方 known, 含附方) · new N (per day) · list (the queue)
    void sittings_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("left");
        QTest::newRow("every line typed right: 良好, then the next formula")
            << "open 补益之剂/四君子汤\ntype 四君子汤中和义　参术茯苓甘草比\ntype 益以夏陈名六君，祛痰补气阳虚饵\n"
               "type 除却半夏名異功　或加香砂胃寒使\nsuggest\nrate 3"
            << "suggest 3 | 升阳益胃汤 verse · lines 0/2 · rated 1 · 四君子汤 verse reps 1 · sitting 3/3";
        QTest::newRow("one typed wrong, one shown: 重来")
            << "open 补益之剂/四君子汤\ntype 四君子汤中和义　参术茯苓甘草\nreveal\ntype\nsuggest"
            << "suggest 1 | 四君子汤 verse · lines 3/3 · rated 0 · 四君子汤 verse reps 0 · sitting 0/2";
        QTest::newRow("首字 counts as not recalled")
            << "open 补益之剂/四君子汤\ntype 四君子汤中和义　参术茯苓甘草比\nfirsts\n"
               "type 益以夏陈名六君　祛痰补气阳虚饵\ntype 除却半夏名异功　或加香砂胃寒使\nsuggest"
            << "suggest 1 | 四君子汤 verse · lines 3/3 · rated 0 · 四君子汤 verse reps 0 · sitting 3/3";
        QTest::newRow("hidden again: the formula's count begins anew")
            << "open 补益之剂/四君子汤\ntype 四君子汤中和义　参术茯苓甘草比\nhide\nall\nsuggest"
            << "suggest 1 | 四君子汤 verse · lines 3/3 · rated 0 · 四君子汤 verse reps 0 · sitting 1/1";
        QTest::newRow("taken back: the formula as it was rated, the card new")
            << "open 补益之剂/四君子汤\ntype 四君子汤中和义　参术茯苓甘草比\nall\nrate 2\nnext\nundo\nsuggest"
            << "suggest 1 | 四君子汤 verse · lines 3/3 · rated 0 · 四君子汤 verse reps 0 · sitting 1/1";
        QTest::newRow("the herbs' card rated, the verse's untouched")
            << "kind composition\nopen 补益之剂/四君子汤\nrate 3\nundo\nrate 1"
            << "升阳益胃汤 composition · lines 0/2 · rated 1 · 四君子汤 verse reps 0 · 四君子汤 composition reps 1";
        QTest::newRow("today's review by kind: Again comes back at the end; the last card stays as rated, once")
            << "kind name\nqueue verse composition\nall\nrate 1\nrate 3\nall\nrate 3\nrate 3\nall\nrate 4"
            << "refused | refused | 四君子汤 verse · lines 3/3 · rated 3 · done · 四君子汤 verse reps 2 · "
               "四君子汤 composition reps 0";
        QTest::newRow("today's review done, then on: the user's choice")
            << "kind name\nqueue verse\nall\nrate 3\nnext"
            << "升阳益胃汤 name · lines 0/2 · rated 1 · 四君子汤 verse reps 1";
        QTest::newRow("today's review, a rating taken back: in it again, at that card")
            << "queue verse composition\nall\nrate 3\nundo"
            << "四君子汤 verse · lines 3/3 · rated 0 · queue 2 · 四君子汤 verse reps 0";
        // A 附方 (六君子汤 in 四君子汤's verse): cards of its own, on its base's verse.
        QTest::newRow("a 附方 opened: its own 组成 card, on the verse it is in; back to it by undo")
            << "open 补益之剂/六君子汤\nplace\nrate 3\nundo"
            << "补益之剂第 1 方四君子汤之附方 · 全书第 1 / 307 方 | "
               "六君子汤 composition · lines 0/3 · rated 0 · 四君子汤 composition reps 0";
        QTest::newRow("a 附方 rated: its card, not its base's")
            << "open 补益之剂/六君子汤\nrate 3\ncards"
            << "六君子汤 1 · 四君子汤 0 | 升阳益胃汤 composition · lines 0/2 · rated 1";
        QTest::newRow("the verse chosen on a 附方: the verse it is in")
            << "open 补益之剂/异功散\nkind verse" << "四君子汤 verse · lines 0/3 · rated 0";
        QTest::newRow("today's review leaves new 附方 out until 含附方 is on")
            << "derived off\nnew 3\nqueue composition\nlist"
            << "四君子汤 升阳益胃汤 黄芪鳖甲散 | 四君子汤 composition · lines 0/3 · rated 0 · queue 3";
        QTest::newRow("含附方: each after the formula whose verse it is in, each in its own drill")
            << "derived on\nnew 3\nqueue name\nlist\nrate 3\nrate 3"
            << "四君子汤 六君子汤 异功散 | 异功散 name · lines 0/3 · rated 2 · queue 1";
    }
    void sittings()
    {
        QFETCH(QString, steps);
        QFETCH(QString, left);
        tracker_->SetNewPerDay(1);
        QStringList seen;
        for (const QString &step : steps.split(u'\n')) {
            const QString verb = step.section(u' ', 0, 0), rest = step.section(u' ', 1);
            if (verb == QLatin1String("open")) {
                QVERIFY(session_->OpenKey(rest));
            } else if (verb == QLatin1String("queue")) {
                QList<Progress::Kind> kinds;
                for (const QString &name : rest.split(u' '))
                    kinds << *Progress::KindNamed(name);
                QVERIFY(session_->OpenQueue(tracker_->Today(kinds).items));
            } else if (verb == QLatin1String("kind")) {
                QVERIFY(session_->Choose(*Progress::KindNamed(rest)));
            } else if (verb == QLatin1String("type")) {
                QVERIFY(session_->CheckTyped(rest, QString(rest).replace(u'異', u'异')) >= 0);
            } else if (verb == QLatin1String("reveal")) {
                QVERIFY(session_->RevealNext() >= 0);
            } else if (verb == QLatin1String("all")) {
                session_->RevealAll(true);
            } else if (verb == QLatin1String("hide")) {
                session_->RevealAll(false);
            } else if (verb == QLatin1String("firsts")) {
                QCOMPARE(session_->ShowFirsts().size(), 2);
            } else if (verb == QLatin1String("suggest")) {
                seen << QStringLiteral("suggest %1").arg(session_->VerseSuggested());
            } else if (verb == QLatin1String("rate")) {
                const QString error = session_->Rate(rest.toInt(), {}, {});
                if (!error.isEmpty())
                    seen << QStringLiteral("refused");
            } else if (verb == QLatin1String("undo")) {
                QString error;
                QVERIFY(session_->Undo(&error));
                QCOMPARE(error, QString());
            } else if (verb == QLatin1String("place")) {
                seen << session_->Place();
            } else if (verb == QLatin1String("cards")) {
                seen << QStringLiteral("六君子汤 %1 · 四君子汤 %2")
                            .arg(tracker_->Card(QStringLiteral("补益之剂/六君子汤"), session_->Kind()).reps)
                            .arg(tracker_->Card(Sijunzi, session_->Kind()).reps);
            } else if (verb == QLatin1String("derived")) {
                tracker_->SetDerived(&DerivedFormulas);
                QCOMPARE(tracker_->SetReviewDerived(rest == QLatin1String("on")), QString());
            } else if (verb == QLatin1String("new")) {
                QCOMPARE(tracker_->SetNewPerDay(rest.toInt()), QString());
            } else if (verb == QLatin1String("list")) {
                QStringList names;
                for (const Progress::Item &item : session_->Queue())
                    names << item.key.section(u'/', -1);
                seen << names.join(u' ');
            } else if (verb == QLatin1String("next")) {
                QVERIFY(session_->Step(1));
            } else {
                QFAIL(qPrintable(step));
            }
        }
        const int shown = int(std::count_if(session_->Lines().cbegin(), session_->Lines().cend(),
                                            [](const Line &line) { return line.shown; }));
        QString state = QStringLiteral("%1 %2 · lines %3/%4 · rated %5")
                            .arg(session_->Name(), Progress::KindName(session_->Kind()))
                            .arg(shown)
                            .arg(session_->Lines().size())
                            .arg(session_->Ratings().size());
        if (session_->ReviewDone())
            state += QStringLiteral(" · done");
        if (session_->InQueue())
            state += QStringLiteral(" · queue %1").arg(session_->Queue().size());
        for (const Progress::Kind kind : Progress::Kinds)
            if (left.contains(QStringLiteral("四君子汤 %1 reps").arg(Progress::KindName(kind))))
                state += QStringLiteral(" · 四君子汤 %1 reps %2")
                             .arg(Progress::KindName(kind))
                             .arg(tracker_->Card(Sijunzi, kind).reps);
        if (left.contains(QStringLiteral("sitting")))
            state += QStringLiteral(" · sitting %1/%2").arg(session_->SessionCorrect()).arg(session_->SessionChecked());
        seen << state;
        QCOMPARE(seen.join(QStringLiteral(" | ")), left);
    }

    // The text edited under the sitting: the formula followed where it
    // moves, a changed line's check dropped, a formula taken out gone.
    void followsTheText()
    {
        QVERIFY(session_->OpenKey(Sijunzi));
        QVERIFY(session_->CheckTyped(QStringLiteral("四君子汤中和义　参术茯苓甘草比"), {}) == 0);
        QTextCursor cursor(document_.get());
        cursor.insertText(QStringLiteral("前言\n"));
        session_->TextChanged();
        bool changed = true;
        QVERIFY(session_->Sync(&changed));
        QVERIFY(!changed);
        QCOMPARE(session_->Name(), QStringLiteral("四君子汤"));
        QVERIFY(session_->Lines()[0].check);
        cursor = document_->find(QStringLiteral("参术茯苓甘草比"));
        cursor.insertText(QStringLiteral("参术苓草比"));
        session_->TextChanged();
        QVERIFY(session_->Sync(&changed));
        QVERIFY(changed);
        QVERIFY(session_->Lines()[0].shown);
        QVERIFY(!session_->Lines()[0].check);
        cursor = document_->find(QStringLiteral("1．四君子汤"));
        cursor.insertText(QStringLiteral("1．四君汤"));
        session_->TextChanged();
        QVERIFY(!session_->Sync());
        QVERIFY(session_->Gone());
        QCOMPARE(session_->Index().formulas[session_->Nearest()].name, QStringLiteral("四君汤"));
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<Progress::Tracker> tracker_;
    std::unique_ptr<QTextDocument> document_;
    std::unique_ptr<Session> session_;
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_practicesession.moc"
