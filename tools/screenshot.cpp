// Renders the reader's window to a PNG without a display.
//   brevandil-screenshot OUT.png [PAGE [CATEGORY]]
//   brevandil-screenshot OUT.png progress|practice [pinyin]|herbs|drill [cloze|name]
// PAGE is 0 (introduction) or 1 (full text); CATEGORY, a row of the category
// list to choose before the picture is taken. "progress" renders the progress
// window over two months of a sample student's study, kept in memory;
// "practice", the practice window on a formula recited with one mistake;
// "herbs", the herb index with 柴胡 and 黄芩 checked together; "drill", the
// practice's 组成 of 升阳益胃汤 checked, half of it remembered,
// "drill cloze" its verse's gaps half filled, "drill name" the name asked.
#include "Forms.h"
#include "HerbIndexWindow.h"
#include "PracticeWindow.h"
#include "ProgressWindow.h"
#include "ReaderTools.h"
#include "StdCtrls.h"
#include "Themes.h"
#include "Tracker.h"
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>

namespace {

// Sixty days of study: each day's review, rated as a student who recalls a
// formula with the chance the model gives, and three new formulas a day.
void StudySample(Progress::Tracker &tracker, qint64 &now)
{
    QRandomGenerator random(7);
    tracker.SetNewPerDay(3);
    const qint64 today = now;
    for (now = today - 60 * Fsrs::Day; now < today; now += Fsrs::Day) {
        for (const QString &key : tracker.Today().keys) {
            const double recall = tracker.Card(key).IsNew()
                                      ? 0.7
                                      : Fsrs::RetrievabilityAt(tracker.Card(key), now, tracker.Parameters());
            const double roll = random.generateDouble();
            const Fsrs::Rating rating = roll > recall ? Fsrs::Again
                                        : roll > recall * 0.8 ? Fsrs::Hard
                                        : roll > recall * 0.1 ? Fsrs::Good
                                                               : Fsrs::Easy;
            tracker.Rate(key, rating, {});
        }
        // A week off in the middle: some formulas slip.
        if (now == today - 30 * Fsrs::Day)
            now += 7 * Fsrs::Day;
    }
    now = today;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        QTextStream(stderr) << "usage: brevandil-screenshot OUT.png [PAGE [CATEGORY]]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const bool progress = argc > 2 && QByteArray(argv[2]) == "progress";
    const bool practice = argc > 2 && QByteArray(argv[2]) == "practice";
    const bool herbs = argc > 2 && QByteArray(argv[2]) == "herbs";
    const bool drill = argc > 2 && QByteArray(argv[2]) == "drill";
    const int page = argc > 2 && !progress && !practice && !herbs && !drill ? std::atoi(argv[2])
                     : practice || herbs || drill                          ? 1
                                                                           : 0;
    QTemporaryDir data; // no store of the user's is read
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const int category = argc > 3 ? std::atoi(argv[3]) : -1;

    TApplication application(argc, argv);
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    TStyleManager::TrySetStyle(QStringLiteral("Sky"));
    Application->CreateForm(Form1);
    Form1->PageControl1->setCurrentIndex(page);
    Form1->show();
    QApplication::processEvents();
    if (category >= 0) {
        Form1->ListBox1->setFocus();
        Form1->ListBox1->setCurrentRow(category); // a keyboard-like selection jumps
        QApplication::processEvents();
    }
    Form1->activateWindow();
    QApplication::processEvents();
    QWidget *shown = Form1;
    QTemporaryDir nowhere; // the sample's store never reaches the user's own
    qint64 now = QDateTime::currentSecsSinceEpoch();
    Progress::Tracker tracker(nullptr, nowhere.filePath(QStringLiteral("progress.sqlite")));
    tracker.SetClock([&now] { return now; });
    if (progress) {
        StudySample(tracker, now);
        auto *window = new ProgressWindow(Form1, &tracker);
        window->Open();
        window->Map()->setCurrentCell(2, 3);
        QApplication::processEvents();
        shown = window;
    }
    if (practice) {
        Form1->findChild<ReaderTools *>()->OpenPractice(0);
        auto *window = Form1->findChild<PracticeWindow *>();
        auto *field = window->findChild<QLineEdit *>(QStringLiteral("PracticeField"));
        window->RevealNext();
        field->setText(QStringLiteral("益以夏陈名六军　祛痰补气阳虚饵"));
        window->CheckTyped();
        field->setText(QStringLiteral("除却半夏名异功　或加香砂胃寒使"));
        window->CheckTyped();
        // "practice pinyin": with the readings above the characters.
        if (argc > 3 && QByteArray(argv[3]) == "pinyin")
            window->findChild<QPushButton *>(QStringLiteral("PracticePinyin"))->click();
        QApplication::processEvents();
        shown = window;
    }
    if (drill) {
        Form1->findChild<ReaderTools *>()->OpenPractice(0);
        auto *window = Form1->findChild<PracticeWindow *>();
        auto *field = window->findChild<QLineEdit *>(QStringLiteral("DrillField"));
        const QByteArray how = argc > 3 ? QByteArray(argv[3]) : QByteArray();
        window->SetKind(how == "name" ? Progress::Kind::Name : Progress::Kind::Composition);
        window->SetCloze(how == "cloze");
        window->Step(1);
        const auto enter = [field](const QString &typed) {
            field->setText(typed);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(field, &key);
        };
        if (how == "cloze") {
            for (const char *typed : {"人参", "白术", "茯苓", "甘草", "半夏"})
                enter(QString::fromUtf8(typed));
        } else if (how != "name") {
            enter(QStringLiteral("人参 白术 茯苓 甘草 半夏 黄芪"));
        } else {
            field->setText(QStringLiteral("四君"));
        }
        QApplication::processEvents();
        shown = window;
    }
    if (herbs) {
        Form1->findChild<ReaderTools *>()->OpenHerbIndex();
        auto *window = Form1->findChild<HerbIndexWindow *>();
        auto *filter = window->findChild<QLineEdit *>(QStringLiteral("HerbFilter"));
        auto *list = window->findChild<QListWidget *>(QStringLiteral("HerbList"));
        for (const QString &name : {QStringLiteral("黄芩"), QStringLiteral("柴胡")}) {
            filter->setText(name);
            if (const auto found = list->findItems(name + u' ', Qt::MatchStartsWith); !found.isEmpty())
                found.first()->setCheckState(Qt::Checked);
        }
        filter->setText(QStringLiteral("ch"));
        QApplication::processEvents();
        shown = window;
    }
    if (!shown->grab().save(out, "PNG")) {
        QTextStream(stderr) << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
