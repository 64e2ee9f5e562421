// Progress as the student meets it: rating a formula in the practice window,
// today's review, and the progress window's map, settings and switch, on the
// reader's real windows.
#include "Harness.h"

#include "PracticeWindow.h"
#include "ProgressWindow.h"
#include "Tracker.h"

#include <QAccessible>
#include <QCheckBox>
#include <QTabBar>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QTreeView>
#include <QStandardPaths>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

namespace {

const QString Dachengqi = QStringLiteral("攻里之剂/大承气汤");

// Puts the full text's caret on the title line of formula `name`.
void CaretOnTitle(const QString &name)
{
    const QTextBlock block = Form1->Memo2->document()->find(QRegularExpression(QStringLiteral("^\\d+．") + name + u'$')).block();
    QVERIFY2(block.isValid(), qPrintable(name));
    Form1->Memo2->setTextCursor(QTextCursor(block));
}

// A key pressed in the main window's full text.
void KeyInText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QApplication::setActiveWindow(Form1);
    Form1->Memo2->setFocus();
    QTest::keyClick(Form1->Memo2, key, modifiers);
}

} // namespace

class TestProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts with no data of the program's.
        root_ = StartWithoutData(reader_, data_);
        QVERIFY(!root_.isEmpty());
        Form1->PageControl1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup()
    {
        reader_.reset();
        data_.reset();
    }

    void suggestedRating_data();
    void suggestedRating();
    void ratingKeysAndNextFormula();
    void todaysReview();
    void undoRating();
    void timeSpentWhileActive();
    void mapAndSettings();
    void turnOnAndOff();
    void restoreAsksAndKeeps();
    void fileDialogsInChinese();
    void editedText();

private:
    PracticeWindow *OpenPractice(const QString &name);
    QPushButton *RateButton(int rating) const
    {
        return practice_->findChild<QPushButton *>(QStringLiteral("PracticeRate%1").arg(rating));
    }
    QLineEdit *Field() const { return practice_->findChild<QLineEdit *>(QStringLiteral("PracticeField")); }
    Progress::Tracker *Tracker() const { return Form1->findChild<Progress::Tracker *>(); }
    // Files in the program's data folder, to show that nothing was written.
    QStringList Written() const
    {
        QStringList files;
        QDirIterator it(root_ + QStringLiteral("/Kestrova"), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    std::unique_ptr<QTemporaryDir> data_;
    QString root_; // where the program's data folder, Kestrova, is
    std::unique_ptr<Reader> reader_;
    PracticeWindow *practice_ = nullptr;
};

PracticeWindow *TestProgressWindow::OpenPractice(const QString &name)
{
    CaretOnTitle(name);
    return practice_ = OpenPracticeAtCaret();
}

void TestProgressWindow::suggestedRating_data()
{
    // What is done with each of 大承气汤's two lines: typed right, typed
    // wrong, revealed with Space, or skipped with an empty Enter.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("suggested");
    QTest::newRow("both typed right") << "rr" << 3;
    QTest::newRow("one typed wrong") << "wr" << 2;
    QTest::newRow("one revealed") << "rs" << 2;
    QTest::newRow("one skipped") << "er" << 2;
    QTest::newRow("two missed") << "ws" << 1;
    QTest::newRow("both revealed") << "ss" << 1;
}

void TestProgressWindow::suggestedRating()
{
    QFETCH(QString, moves);
    QFETCH(int, suggested);
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    const QStringList lines = practice_->Lines();
    QCOMPARE(lines.size(), moves.size());
    for (int k = 0; k < moves.size(); ++k) {
        QVERIFY(!RateButton(1)->isVisible());
        const QString line = Form1->Memo2->document()->findBlockByNumber(
            Form1->Memo2->document()->find(QStringLiteral("大承气汤用芒硝")).blockNumber() + k).text();
        switch (moves[k].toLatin1()) {
        case 'r': TypeText(Field(), line); QTest::keyClick(Field(), Qt::Key_Return); break;
        case 'w': TypeText(Field(), QStringLiteral("错")); QTest::keyClick(Field(), Qt::Key_Return); break;
        case 's': QTest::keyClick(Field(), Qt::Key_Space); break;
        case 'e': QTest::keyClick(Field(), Qt::Key_Return); break;
        }
    }
    // Every line shown: the ratings stand in the field's place, the focus on
    // the suggested one, each with the interval it gives.
    QVERIFY(!Field()->isVisible());
    for (int rating = 1; rating <= 4; ++rating)
        QVERIFY(RateButton(rating)->isVisible());
    QCOMPARE(practice_->SuggestedRating(), suggested);
    QCOMPARE(QApplication::focusWidget(), RateButton(suggested));
    QCOMPARE(RateButton(3)->text(), QStringLiteral("良好 · 2天"));
    QCOMPARE(RateButton(1)->text(), QStringLiteral("重来 · 1天"));
    QCOMPARE(RateButton(4)->text(), QStringLiteral("简单 · 8天"));

    // Enter takes it; the window goes on to the next formula of the text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const Fsrs::Card card = Tracker()->Card(Dachengqi);
    QCOMPARE(card.reps, 1);
    QCOMPARE(card.stability, Fsrs::Parameters().w[suggested - 1]);
    QCOMPARE(practice_->Name(), QStringLiteral("小承气汤"));
    QCOMPARE(QApplication::focusWidget(), Field());
    QCOMPARE(Written(), QStringList()); // nothing written until asked
}

void TestProgressWindow::ratingKeysAndNextFormula()
{
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    // While the field takes typing, digits are typed, not ratings.
    QTest::keyClicks(Field(), QStringLiteral("4"));
    QCOMPARE(Field()->text(), QStringLiteral("4"));
    Field()->clear();
    practice_->RevealAll(true);
    QCOMPARE(practice_->SuggestedRating(), 1);
    QCOMPARE(QApplication::focusWidget(), RateButton(1));
    // Space on the suggestion never walks back through the text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_4); // Easy, by its key
    QCOMPARE(Tracker()->Card(Dachengqi).stability, Fsrs::Parameters().w[3]);
    QCOMPARE(practice_->Name(), QStringLiteral("小承气汤"));
    // Keys that type never rate: not Space, not text typed over the
    // ratings, nor the Enter after it; the next Enter does.
    QTest::keyClick(Field(), Qt::Key_Space);
    QTest::keyClick(Field(), Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), RateButton(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zhi"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(practice_->Name(), QStringLiteral("小承气汤"));
    QCOMPARE(Tracker()->Card(QStringLiteral("攻里之剂/小承气汤")).reps, 0);
    QCOMPARE(QApplication::focusWidget(), RateButton(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(practice_->Name(), QStringLiteral("调胃承气汤"));
    QCOMPARE(Tracker()->Card(QStringLiteral("攻里之剂/小承气汤")).reps, 1);
    // Every formula rated counts in the session's, typed or not.
    QCOMPARE(practice_->findChild<QLabel *>(QStringLiteral("PracticeSessionCount"))->text(),
             QStringLiteral("本次：2 方，0 / 0 句"));
}

void TestProgressWindow::todaysReview()
{
    KeyInText(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    practice_ = Form1->findChild<PracticeWindow *>();
    QVERIFY(practice_);
    auto *left = practice_->findChild<QLabel *>(QStringLiteral("PracticeQueue"));
    QCOMPARE(left->text(), QStringLiteral("今日：剩余 10（复习 0 · 新 10）"));
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));
    practice_->RevealAll(true);
    practice_->Rate(1); // Again: back at the end of today's queue
    QCOMPARE(practice_->Name(), QStringLiteral("升阳益胃汤"));
    QCOMPARE(left->text(), QStringLiteral("今日：剩余 10（复习 1 · 新 9）"));
    QCOMPARE(practice_->QueueLeft().last(), QStringLiteral("补益之剂/四君子汤"));
    for (int i = 0; i < 9; ++i) {
        practice_->RevealAll(true);
        practice_->Rate(3);
    }
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));
    QCOMPARE(left->text(), QStringLiteral("今日：剩余 1（复习 1 · 新 0）"));
    // Every rating brings it back tomorrow: said once, not on each button.
    practice_->RevealAll(true);
    auto *sameDay = practice_->findChild<QLabel *>(QStringLiteral("PracticeSameDay"));
    QVERIFY(sameDay->isVisible());
    QCOMPARE(sameDay->text(), QStringLiteral("今天已复习过，明天再来"));
    QCOMPARE(RateButton(1)->text(), QStringLiteral("重来"));
    QCOMPARE(RateButton(4)->text(), QStringLiteral("简单"));
    practice_->Rate(1);
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤")); // still to be recalled today

    // Closed and opened again, today's review still holds it: it is read
    // from the log, not from the window.
    QTest::keyClick(practice_, Qt::Key_Escape);
    QVERIFY(!practice_->isVisible());
    KeyInText(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));
    QCOMPARE(left->text(), QStringLiteral("今日：剩余 1（复习 1 · 新 0）"));
    practice_->RevealAll(true);
    practice_->Rate(3);
    QVERIFY(!left->isVisible());
    QCOMPARE(practice_->findChild<QLabel *>(QStringLiteral("PracticeMessage"))->text(), QStringLiteral("今日复习完成。"));
    QCOMPARE(Tracker()->Card(QStringLiteral("补益之剂/四君子汤")).reps, 3);
}

void TestProgressWindow::undoRating()
{
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    auto *undo = practice_->findChild<QPushButton *>(QStringLiteral("PracticeUndo"));
    QVERIFY(!undo->isVisible());
    const QString line = Form1->Memo2->document()->find(QStringLiteral("大承气汤用芒硝")).block().text();
    TypeText(Field(), line);
    QTest::keyClick(Field(), Qt::Key_Return);
    practice_->RevealNext();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Hard, the suggestion
    QCOMPARE(practice_->Name(), QStringLiteral("小承气汤"));
    QVERIFY(undo->isVisible());
    QCOMPARE(practice_->findChild<QLabel *>(QStringLiteral("PracticeLastRated"))->text(),
             QStringLiteral("上一方：大承气汤 · 困难"));
    QCOMPARE(Tracker()->Card(Dachengqi).reps, 1);

    // Ctrl+Z from the empty field: back on the formula as it was rated, the
    // line typed still checked, its ratings showing; the rating counts nowhere.
    QCOMPARE(QApplication::focusWidget(), Field());
    QTest::keyClick(Field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(practice_->Name(), QStringLiteral("大承气汤"));
    QVERIFY(RateButton(2)->isVisible());
    QCOMPARE(QApplication::focusWidget(), RateButton(2));
    QVERIFY(practice_->Lines().first().contains(QStringLiteral("芒硝")));
    QVERIFY(Tracker()->Card(Dachengqi).IsNew());
    QCOMPARE(Tracker()->Held().reviews, 0);
    QVERIFY(!undo->isVisible());
    QCOMPARE(practice_->findChild<QLabel *>(QStringLiteral("PracticeSessionCount"))->text(),
             QStringLiteral("本次：1 方，1 / 1 句")); // a line was typed
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
    QCOMPARE(Tracker()->Card(Dachengqi).stability, Fsrs::Parameters().w[3]);

    // The button does the same from a formula half done; text typed in the
    // field is undone as typing first.
    TypeText(Field(), QStringLiteral("大黄"));
    QTest::keyClick(Field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(practice_->Name(), QStringLiteral("小承气汤"));
    Field()->clear();
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(practice_->Name(), QStringLiteral("大承气汤"));
    QVERIFY(Tracker()->Card(Dachengqi).IsNew());
}

void TestProgressWindow::timeSpentWhileActive()
{
    // Time counts only while the practice window is active: a formula left
    // in a window behind another counts the moments it was in front.
    // However slow the machine, the time behind is never counted.
    QElapsedTimer whole;
    whole.start();
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    QVERIFY(QTest::qWaitForWindowActive(practice_));
    Form1->activateWindow();
    QTRY_VERIFY(!practice_->isActiveWindow());
    constexpr qint64 Behind = 1500;
    QTest::qWait(Behind);
    QVERIFY(!practice_->isActiveWindow());
    practice_->activateWindow();
    QTRY_VERIFY(practice_->isActiveWindow());
    practice_->RevealAll(true);
    practice_->Rate(3);
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("log.csv"));
    QCOMPARE(Tracker()->Export(csv), QString());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    const qint64 spent = rows.value(1).split(',').value(5).toLongLong();
    QVERIFY2(spent >= 0 && spent <= whole.elapsed() - Behind, rows.value(1).constData());
}

void TestProgressWindow::mapAndSettings()
{
    QVERIFY(!Tracker()); // not made before it is needed
    QVERIFY(OpenPractice(QStringLiteral("回春丹")));
    practice_->RevealAll(true);
    practice_->Rate(3);
    KeyInText(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto *window = Form1->findChild<ProgressWindow *>();
    QVERIFY(window);
    QApplication::setActiveWindow(window);
    QTableWidget *map = window->Map();
    QCOMPARE(map->rowCount(), 22);
    // Where the keyboard is, said as the window opens.
    QCOMPARE(window->Announced(), QStringLiteral("方剂图：补益之剂 · 四君子汤，未学"));
    // Each group with its figures; each cell coloured by how firmly it is
    // known, and heard alone with its group, state and due date.
    QCOMPARE(map->verticalHeaderItem(21)->text(), QStringLiteral("幼科 1 / 5"));
    QCOMPARE(map->verticalHeaderItem(20)->text(), QStringLiteral("便用杂方 0 / 3"));
    const QString rated = map->item(21, 0)->data(Qt::AccessibleTextRole).toString();
    const QString due = QDateTime::fromSecsSinceEpoch(Tracker()->Card(QStringLiteral("幼科/回春丹")).due)
                            .toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(rated, QStringLiteral("回春丹，已学，记忆稳定 2.3 天，%1 到期").arg(due));
    QVERIFY(map->item(21, 0)->toolTip().contains(QStringLiteral("幼科")));
    QVERIFY(window->findChild<QLabel *>(QStringLiteral("ProgressCounts"))->text().startsWith(QStringLiteral("已学 1 / 307")));
    QCOMPARE(map->height(), map->rowCount() * map->rowHeight(0) + 8); // no empty row below the last

    // A screen reader meets a list of formulas, not a table of rows: the
    // cell with the keyboard names its group when the row changes.
    QCOMPARE(QApplication::focusWidget(), map);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(map);
    QCOMPARE(list->role(), QAccessible::List);
    QVERIFY(list->text(QAccessible::Description).contains(QStringLiteral("红色 不足 3 天")));
    const auto heard = [map, list] {
        QAccessibleInterface *cell = list->focusChild();
        return cell ? cell->text(QAccessible::Name) : QString();
    };
    QTest::keyClick(map, Qt::Key_Right);
    QCOMPARE(heard(), QStringLiteral("升阳益胃汤，未学"));
    QTest::keyClick(map, Qt::Key_Down);
    QCOMPARE(heard(), QStringLiteral("发表之剂 · 桂枝汤，未学"));
    QCOMPARE(list->focusChild()->role(), QAccessible::ListItem);
    QTest::keyClick(map, Qt::Key_Right);
    QCOMPARE(heard(), QStringLiteral("大青龙汤，未学"));
    QCOMPARE(map->item(1, 1)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("桂枝汤，未学"));
    QTest::keyClick(map, Qt::Key_Left);
    QCOMPARE(map->currentItem()->data(Qt::AccessibleTextRole).toString(), QStringLiteral("桂枝汤，未学"));
    QTest::keyClick(map, Qt::Key_Return);
    QCOMPARE(practice_->Name(), QStringLiteral("桂枝汤"));

    // Tab walks the window in its visual order.
    QApplication::setActiveWindow(window);
    map->setFocus();
    QStringList order;
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{QStringLiteral("ProgressRetention"), QStringLiteral("ProgressNewPerDay"),
                                 QStringLiteral("ProgressReviewKind1"), QStringLiteral("ProgressReviewKind2"),
                                 QStringLiteral("ProgressReviewKind3"), QStringLiteral("ProgressReviewDerived"),
                                 QStringLiteral("ProgressBackup"), QStringLiteral("ProgressRestore"),
                                 QStringLiteral("ProgressExport"), QStringLiteral("ProgressSync"),
                                 QStringLiteral("ProgressRecord")}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ProgressKinds"));

    // The map and the figures of one kind of card at a time: the herbs'
    // cards are new while the verse's are rated; a cell opens the practice
    // in the map's kind. Today's review takes the kinds checked, kept.
    auto *kinds = window->findChild<QTabBar *>(QStringLiteral("ProgressKinds"));
    auto *counts = window->findChild<QLabel *>(QStringLiteral("ProgressCounts"));
    QVERIFY(counts->text().startsWith(QStringLiteral("已学 1 / 307")));
    QTest::keyClick(kinds, Qt::Key_Right);
    QCOMPARE(window->Kind(), Progress::Kind::Composition);
    QVERIFY(counts->text().startsWith(QStringLiteral("组成：已学 0 / 307")));
    QCOMPARE(window->Announced(), counts->text());
    QVERIFY(map->item(1, 1)->data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("未学")));
    QTest::keyClick(kinds, Qt::Key_Tab);
    QTest::keyClick(map, Qt::Key_Return);
    QCOMPARE(practice_->Kind(), Progress::Kind::Composition);
    QCOMPARE(practice_->windowTitle(), QStringLiteral("背诵 · 组成：") + map->currentItem()->data(Qt::AccessibleTextRole).toString().section(u'，', 0, 0));
    auto *herbs = window->findChild<QCheckBox *>(QStringLiteral("ProgressReviewKind2"));
    QVERIFY(!herbs->isChecked());
    herbs->click();
    QCOMPARE(Tracker()->ReviewKinds(), (QList<Progress::Kind>{Progress::Kind::Verse, Progress::Kind::Composition}));
    QTest::keyClick(kinds, Qt::Key_Left);
    QCOMPARE(window->Kind(), Progress::Kind::Verse);

    // A new retention reschedules from the history, and is kept.
    auto *retention = window->findChild<QDoubleSpinBox *>(QStringLiteral("ProgressRetention"));
    const qint64 dueBefore = Tracker()->Card(QStringLiteral("幼科/回春丹")).due;
    retention->setValue(0.85);
    QCOMPARE(Tracker()->Retention(), 0.85);
    QCOMPARE(Tracker()->Card(QStringLiteral("幼科/回春丹")).due, dueBefore + 2 * Fsrs::Day); // 2.3065 days x 1.9063
    QCOMPARE(Written(), QStringList());
}

void TestProgressWindow::turnOnAndOff()
{
    // Ctrl+Shift+P from the practice window as from the main window.
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    QApplication::setActiveWindow(practice_);
    QTest::keyClick(practice_, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto *window = Form1->findChild<ProgressWindow *>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    auto *status = window->findChild<QLabel *>(QStringLiteral("ProgressRecording"));
    QCOMPARE(status->text(), QStringLiteral("进度只保存在本次运行中"));
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    practice_->RevealAll(true);
    practice_->Rate(3);
    QCOMPARE(Written(), QStringList());

    auto *record = window->findChild<QPushButton *>(QStringLiteral("ProgressRecord"));
    QTest::mouseClick(record, Qt::LeftButton);
    const QString path = root_ + QStringLiteral("/Kestrova/brevandil/progress.sqlite");
    QVERIFY(QFileInfo::exists(path));
    const QString shown = QDir::toNativeSeparators(path); // as the system writes it
    QCOMPARE(status->accessibleName(), QStringLiteral("进度记录在 %1").arg(shown));
    QVERIFY(!record->isVisible());
    auto *practiceStatus = practice_->findChild<QLabel *>(QStringLiteral("PracticeRecording"));
    QVERIFY(practiceStatus->accessibleName().contains(shown));
    // Where the path may break as the labels lay it out: never inside a
    // name, nor after a drive's colon.
    for (const QLabel *label : {status, practiceStatus}) {
        const QString text = label->text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        const qsizetype from = text.indexOf(QDir::toNativeSeparators(root_).left(2));
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size(); at = breaks.toNextBoundary())
            if (at > from + 1)
                QVERIFY2(text[at - 1] != u':' && text[at - 1] != QChar(0x2060)
                             && !(text[at - 1].isLetterOrNumber() && text[at].isLetterOrNumber()),
                         qPrintable(QStringLiteral("%1 | %2").arg(text.left(at), text.mid(at))));
    }
    QVERIFY(!practice_->findChild<QPushButton *>(QStringLiteral("PracticeRecord"))->isVisible());

    // Stopping asks first, naming the file; No keeps it.
    auto *stop = window->findChild<QPushButton *>(QStringLiteral("ProgressStop"));
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString asked;
        QTimer::singleShot(50, [&asked, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            box->button(answer)->click();
        });
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(asked.contains(shown));
        QCOMPARE(QFileInfo::exists(path), answer == QMessageBox::No);
    }
    QCOMPARE(status->text(), QStringLiteral("进度只保存在本次运行中"));
    QVERIFY(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).isEmpty());
}

void TestProgressWindow::restoreAsksAndKeeps()
{
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    QCOMPARE(Tracker()->TurnOn(), QString());
    practice_->RevealAll(true);
    practice_->Rate(3); // the day's first rating: the automatic backup holds it
    practice_->RevealAll(true);
    practice_->Rate(3);
    KeyInText(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto *window = Form1->findChild<ProgressWindow *>();
    auto *menu = window->findChild<QMenu *>(QStringLiteral("ProgressBackups"));
    QVERIFY(menu);
    const auto action = [menu](const QString &start) -> QAction * {
        emit menu->aboutToShow();
        for (QAction *action : menu->actions())
            if (action->text().startsWith(start))
                return action;
        return nullptr;
    };
    const QString today = Tracker()->Backups().value(0).day.toString(QStringLiteral("yyyy-MM-dd"));
    QAction *backup = action(today + QStringLiteral(" 的自动备份 · 写于 "));
    QVERIFY(backup);
    QCOMPARE(menu->actions().first(), backup);
    QCOMPARE(menu->actions().last()->text(), QStringLiteral("从文件恢复…"));
    // Answers the question a restore asks with `button`; the question.
    const auto restore = [](QAction *action, const QString &button, bool *cancelFirst = nullptr) {
        QString asked;
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            if (cancelFirst)
                *cancelFirst = box->defaultButton() && box->defaultButton()->text() == QStringLiteral("取消");
            for (QAbstractButton *b : box->buttons())
                if (b->text() == button)
                    b->click();
        });
        action->trigger();
        return asked;
    };

    // Asked first, with what replaces what, to the minute, and what would be
    // lost by name; Cancel is the default.
    for (const bool yes : {false, true}) {
        bool cancelFirst = false;
        const QString asked = restore(backup, yes ? QStringLiteral("恢复") : QStringLiteral("取消"), &cancelFirst);
        const QString minute = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d");
        QVERIFY2(QRegularExpression(QStringLiteral("当前：2 次复习，最近 %1\n备份（写于 %1）：1 次复习，最近 %1\n"
                                                   "将失去 1 次评分：小承气汤 良好（%1）$")
                                        .arg(minute))
                     .match(asked)
                     .hasMatch(),
                 qPrintable(asked));
        QVERIFY(cancelFirst);
        QCOMPARE(Tracker()->Card(QStringLiteral("攻里之剂/小承气汤")).reps, yes ? 0 : 1);
    }
    // The store replaced is kept, and the message says where.
    const QString said = window->findChild<QLabel *>(QStringLiteral("ProgressMessage"))->text();
    const QString kept = said.section(QStringLiteral("另存于 "), 1).chopped(1);
    QVERIFY2(QFileInfo::exists(kept), qPrintable(said));
    QCOMPARE(Tracker()->Card(Dachengqi).reps, 1);
    // The practice's ratings before the restore can no longer be taken back.
    QVERIFY(!practice_->findChild<QWidget *>(QStringLiteral("PracticeUndoRow"))->isVisible());
    QVERIFY2(practice_->Announced().startsWith(QStringLiteral("进度已从备份恢复")), qPrintable(practice_->Announced()));

    // A rating on the restored progress takes the row id the store replaced
    // had for 小承气汤; then that store, kept by the restore and listed as
    // such, is restored in its turn. Ctrl+Z in the same window takes
    // nothing back: neither the rating the restore removed, nor the row
    // that now has its id.
    practice_->OpenKey(QStringLiteral("攻里之剂/调胃承气汤"));
    practice_->RevealAll(true);
    practice_->Rate(3);
    QAction *before = action(QStringLiteral("恢复前的进度 "));
    QVERIFY(before);
    QCOMPARE(QFileInfo(Tracker()->KeptByRestores().value(0).path), QFileInfo(kept));
    QVERIFY(restore(before, QStringLiteral("恢复")).contains(QStringLiteral("将失去 1 次评分：调胃承气汤 良好")));
    QCOMPARE(Tracker()->Held().reviews, 2);
    QTest::keyClick(practice_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Tracker()->Held().reviews, 2);
    QCOMPARE(Tracker()->Card(QStringLiteral("攻里之剂/小承气汤")).reps, 1);
    QCOMPARE(Tracker()->Card(Dachengqi).reps, 1);
}

void TestProgressWindow::fileDialogsInChinese()
{
    // Qt's own dialog, where the system has none: the kinds and dates of
    // the files in its list in Chinese too.
#ifdef Q_OS_WIN
    QSKIP("Windows has a dialog of its own, in the system's language");
#endif
    QDir(root_).mkpath(QStringLiteral("folder"));
    QFile file(root_ + QStringLiteral("/notes.sqlite"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    KeyInText(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto *window = Form1->findChild<ProgressWindow *>();
    QStringList kinds, dates;
    QTimer::singleShot(50, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setDirectory(root_);
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()) >= 2, true, 5000);
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            kinds << list->model()->index(row, 2, list->rootIndex()).data().toString();
            dates << list->model()->index(row, 3, list->rootIndex()).data().toString();
        }
        dialog->reject();
    });
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("ProgressBackup")), Qt::LeftButton);
    QVERIFY2(kinds.contains(QStringLiteral("文件夹")) && kinds.contains(QStringLiteral("sqlite 文件")), qPrintable(kinds.join(u',')));
    for (const QString &date : dates)
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$")).match(date).hasMatch(), qPrintable(date));

    // 从文件恢复… starts in the store's folder, or before its first file
    // is written there, the nearest folder above it: never Documents.
    QString opened;
    QTimer::singleShot(50, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    auto *restore = window->findChild<QPushButton *>(QStringLiteral("ProgressRestore"));
    emit restore->menu()->aboutToShow();
    const QList<QAction *> actions = restore->menu()->actions();
    const auto fromFile = std::find_if(actions.cbegin(), actions.cend(),
                                       [](const QAction *a) { return a->text() == QStringLiteral("从文件恢复…"); });
    QVERIFY(fromFile != actions.cend());
    (*fromFile)->trigger();
    QString store = QFileInfo(Tracker()->Path()).absolutePath();
    QVERIFY(!QFileInfo::exists(store)); // nothing recorded yet
    while (!QFileInfo(store).isDir())
        store = QFileInfo(store).path();
    QCOMPARE(opened, store);
    QVERIFY2(opened.startsWith(root_), qPrintable(opened));
}

void TestProgressWindow::editedText()
{
    QVERIFY(OpenPractice(QStringLiteral("大承气汤")));
    practice_->RevealAll(true);
    practice_->Rate(3);
    Form1->Memo2->selectAll();
    Form1->Memo2->insertPlainText(QStringLiteral("别的文字\n"));
    KeyInText(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto *window = Form1->findChild<ProgressWindow *>();
    QVERIFY(window);
    QVERIFY(window->Map()->item(2, 0)->data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("大承气汤，")));
    // Today's review from the keys: none of them is in the box now.
    KeyInText(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(practice_->Formula(), -1);
    QTest::keyClick(window->Map(), Qt::Key_Return);
    QCOMPARE(practice_->Formula(), -1);
    QCOMPARE(Tracker()->Card(Dachengqi).reps, 1);
}

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
