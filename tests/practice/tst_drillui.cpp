// The drills of what is in a formula, in the real practice window as a
// student uses them by keyboard: 组成 typed and 填空 filled, 方名 asked,
// each rated as its own card, taken back, kept between runs, and today's
// review mixing the kinds.
#include "Harness.h"

#include "PracticeWindow.h"
#include "Tracker.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QString Sijunzi = QStringLiteral("补益之剂/四君子汤");

void CaretOnTitle(const QString &name)
{
    const QTextBlock block =
        Form1->Memo2->document()->find(QRegularExpression(QStringLiteral("^\\d+．") + name + u'$')).block();
    QVERIFY2(block.isValid(), qPrintable(name));
    Form1->Memo2->setTextCursor(QTextCursor(block));
}

// Typed where the focus is, as the keyboard and the input method send it.
void Keys(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    TypeText(focus, text);
}

} // namespace

class TestDrillUi : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(!StartWithoutData(reader_, data_).isEmpty());
        Form1->PageControl1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup()
    {
        reader_.reset();
        data_.reset();
    }

    void herbsTypedRatedAndTakenBack();
    void gapsFilled();
    void nameAsked();
    void cluesSaid_data();
    void cluesSaid();
    void drillsAsOneChoice();
    void keptAndReviewedByKind();

private:
    PracticeWindow *Open(const QString &name)
    {
        CaretOnTitle(name);
        return practice_ = OpenPracticeAtCaret();
    }
    QLineEdit *Field() const { return practice_->findChild<QLineEdit *>(QStringLiteral("DrillField")); }
    QString Text(const char *name) const { return practice_->findChild<QLabel *>(QLatin1String(name))->text(); }
    QString Spoken(const char *name) const
    {
        return practice_->findChild<QLabel *>(QLatin1String(name))->accessibleName();
    }
    QPushButton *Button(const QString &name) const { return practice_->findChild<QPushButton *>(name); }
    Progress::Tracker *Tracker() const { return Form1->findChild<Progress::Tracker *>(); }

    std::unique_ptr<QTemporaryDir> data_;
    std::unique_ptr<Reader> reader_;
    PracticeWindow *practice_ = nullptr;
};

void TestDrillUi::herbsTypedRatedAndTakenBack()
{
    QVERIFY(Open(QStringLiteral("四君子汤")));
    QCOMPARE(practice_->Kind(), Progress::Kind::Verse);
    QTest::keyClick(practice_, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(practice_->Kind(), Progress::Kind::Composition);
    QCOMPARE(practice_->windowTitle(), QStringLiteral("背诵 · 组成：四君子汤"));
    QVERIFY(Button(QStringLiteral("PracticeKind2"))->isChecked());
    QCOMPARE(QApplication::focusWidget(), Field());
    QVERIFY(practice_->Announced().startsWith(QStringLiteral("组成：四君子汤，补益之剂第 1 方")));
    // The verse stays hidden until the check: it names the herbs.
    QVERIFY(!practice_->findChild<QLabel *>(QStringLiteral("DrillVerse"))->isVisible());

    // Each herb ticked, and said, as soon as it is named.
    Keys(QStringLiteral("术 人參"));
    QCOMPARE(Text("DrillTicks"), QStringLiteral("已写出 2 / 4 味：✓ 人参　✓ 白术"));
    QCOMPARE(practice_->Announced(), QStringLiteral("已写出：人参"));
    Keys(QStringLiteral(" 黄芪"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(practice_->Announced(), QStringLiteral("对 2 味：人参、白术；漏 2 味：茯苓、炙甘草；多 1 味：黄芪。请评分，建议：重来 · 1天"));
    QCOMPARE(Text("PracticeSessionCount"), QStringLiteral("本次：1 方，2 / 4 味")); // herbs, not lines
    QVERIFY(practice_->findChild<QLabel *>(QStringLiteral("DrillVerse"))->isVisible());
    QCOMPARE(QApplication::focusWidget(), Button(QStringLiteral("PracticeRate1")));
    // Typing over the ratings goes nowhere.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(Text("PracticeMessage"), QStringLiteral("已核对：请按 1–4 评分。"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);

    // Rated as the herbs' card: the verse's stays new; the next formula's 组成.
    QCOMPARE(Tracker()->Card(Sijunzi, Progress::Kind::Composition).reps, 1);
    QVERIFY(Tracker()->Card(Sijunzi).IsNew());
    QCOMPARE(practice_->Name(), QStringLiteral("升阳益胃汤"));
    QVERIFY(practice_->Announced().startsWith(QStringLiteral("已评：四君子汤 组成 困难")));
    QCOMPARE(QApplication::focusWidget(), Field());

    // Taken back: the herbs' card new again, the drill as it was checked.
    QTest::keyClick(Field(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(Tracker()->Card(Sijunzi, Progress::Kind::Composition).IsNew());
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));
    QCOMPARE(practice_->Kind(), Progress::Kind::Composition);
    QVERIFY(Spoken("DrillResult").contains(QStringLiteral("漏 2 味：茯苓、炙甘草")));
    QVERIFY(Button(QStringLiteral("PracticeRate1"))->isVisible());
    QCOMPARE(QApplication::focusWidget(), Button(QStringLiteral("PracticeRate1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Tracker()->Card(Sijunzi, Progress::Kind::Composition).reps, 1);
    QCOMPARE(Tracker()->Card(Sijunzi, Progress::Kind::Composition).lapses, 0);
}

void TestDrillUi::gapsFilled()
{
    QVERIFY(Open(QStringLiteral("四君子汤")));
    QTest::keyClick(practice_, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(practice_, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(practice_->Cloze());
    QVERIFY(Button(QStringLiteral("PracticeCloze"))->isChecked());
    // The verse with its four herbs hidden, each a gap of its own.
    QCOMPARE(Spoken("DrillVerse"), QStringLiteral("诗句：第1句：四君子汤中和义　（第1空）（第2空）（第3空）（第4空）比；"
                                                  "第2句：益以夏陈名六君　祛痰补气阳虚饵；第3句：除却半夏名异功　或加香砂胃寒使"));
    Keys(QStringLiteral("ren shen"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(practice_->Announced(), QStringLiteral("第1空：参（人参），对"));
    // Typed wrong in pinyin: said as the herb it was read as.
    Keys(QStringLiteral("cangzhu"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(practice_->Announced(), QStringLiteral("第2空应为术（白术），所写为苍术"));
    // Seen too: the gap's characters, and what was typed after them; the
    // gaps' numbers at a size to read, not subscripts.
    const QString verse = Text("DrillVerse");
    QVERIFY2(verse.contains(QRegularExpression(QStringLiteral("术</span><span style=\"[^\"]*font-size:1[2-9]pt[^\"]*\">（cangzhu）"))),
             qPrintable(verse));
    QVERIFY2(verse.contains(QRegularExpression(QStringLiteral("font-size:1[2-9]pt[^\"]*\">3</span>"))), qPrintable(verse));
    QVERIFY(!verse.contains(QStringLiteral("<sub")));
    QTest::keyClick(Field(), Qt::Key_Space); // shown, not recalled
    QCOMPARE(practice_->Announced(), QStringLiteral("第3空：茯苓，未写"));
    Keys(QStringLiteral("甘草"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(practice_->Announced(), QStringLiteral("第4空：甘草（炙甘草），对。4空中对 2 空。请评分，建议：困难 · 1天"));
    QCOMPARE(Text("PracticeSessionCount"), QStringLiteral("本次：1 方，2 / 4 味"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
    QCOMPARE(Tracker()->Card(Sijunzi, Progress::Kind::Composition).reps, 1);
}

void TestDrillUi::nameAsked()
{
    QVERIFY(Open(QStringLiteral("四君子汤")));
    QTest::keyClick(practice_, Qt::Key_3, Qt::ControlModifier);
    // Nothing shown or said names it before the check.
    QCOMPARE(practice_->windowTitle(), QStringLiteral("背诵 · 方名"));
    QCOMPARE(Text("PracticeName"), QStringLiteral("？"));
    QVERIFY(!practice_->Announced().contains(QStringLiteral("四君子")));
    QVERIFY(Spoken("DrillVerse").startsWith(QStringLiteral("诗句：第1句：（方名）中和义")));
    QCOMPARE(Text("DrillHerbs"), QStringLiteral("组成：人参、白术、茯苓、炙甘草"));
    Keys(QStringLiteral("四君子湯"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(practice_->Announced(), QStringLiteral("方名：四君子汤，对。请评分，建议：良好 · 2天"));
    QCOMPARE(Text("PracticeSessionCount"), QStringLiteral("本次：1 方，方名 1 / 1"));
    QCOMPARE(practice_->windowTitle(), QStringLiteral("背诵 · 方名：四君子汤"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Tracker()->Card(Sijunzi, Progress::Kind::Name).reps, 1);
    // The next formula asked in its turn, its name hidden.
    QCOMPARE(practice_->windowTitle(), QStringLiteral("背诵 · 方名"));
    QVERIFY(!practice_->Announced().contains(QStringLiteral("升阳益胃")));
}

// What a drill gives to recall from is said as its card opens (the drill
// chosen, a formula turned to with PgDn or PgUp, which leave the keyboard in
// the field) and again on Ctrl+L, which the window's description names; never
// the name in 方名.
void TestDrillUi::cluesSaid_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("cloze");
    QTest::addColumn<QString>("first");  // of 四君子汤
    QTest::addColumn<QString>("second"); // of 升阳益胃汤
    QTest::newRow("方名") << 3 << false
                        << QStringLiteral("组成：人参、白术、茯苓、炙甘草。第1句：（方名）中和义　参术茯苓甘草比；第2句：")
                        << QStringLiteral("第1句：（方名）参术芪");
    QTest::newRow("填空") << 2 << true << QStringLiteral("第1句：四君子汤中和义　（第1空）（第2空）（第3空）（第4空）比")
                        << QStringLiteral("第1句：升阳益胃（第1空）");
    QTest::newRow("组成") << 2 << false << QString() << QString();
}

void TestDrillUi::cluesSaid()
{
    QFETCH(int, kind);
    QFETCH(bool, cloze);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(Open(QStringLiteral("四君子汤")));
    QVERIFY(practice_->accessibleDescription().contains(QStringLiteral("Ctrl+L")));
    QTest::keyClick(practice_, Qt::Key(Qt::Key_0 + kind), Qt::ControlModifier);
    if (cloze)
        QTest::keyClick(practice_, Qt::Key_K, Qt::ControlModifier);
    const auto said = [this](const QString &clue) {
        if (clue.isEmpty()) // 组成: the prompt, and nothing of the herbs or the verse
            return !practice_->Announced().contains(QStringLiteral("第1句")) && !practice_->Announced().contains(QStringLiteral("人参"));
        return practice_->Announced().contains(clue);
    };
    QVERIFY2(said(first), qPrintable(practice_->Announced()));
    QCOMPARE(QApplication::focusWidget(), Field());
    QTest::keyClick(Field(), Qt::Key_PageDown);
    QCOMPARE(practice_->Name(), QStringLiteral("升阳益胃汤"));
    QCOMPARE(QApplication::focusWidget(), Field());
    QVERIFY2(said(second), qPrintable(practice_->Announced()));
    QTest::keyClick(Field(), Qt::Key_PageUp);
    QCOMPARE(QApplication::focusWidget(), Field());
    QVERIFY2(said(first), qPrintable(practice_->Announced()));
    // Again on Ctrl+L, with the drill and where the formula is.
    QTest::keyClick(Field(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY2(said(first) && practice_->Announced().contains(QStringLiteral("补益之剂第 1 方")), qPrintable(practice_->Announced()));
    if (kind == 3)
        QVERIFY(!practice_->Announced().contains(QStringLiteral("四君子")));
}

// The three drills are one choice of three to a screen reader, and Ctrl+Z
// that goes back to a rating of another drill says it changed the drill.
void TestDrillUi::drillsAsOneChoice()
{
    QVERIFY(Open(QStringLiteral("四君子汤")));
    QTest::keyClick(practice_, Qt::Key_2, Qt::ControlModifier);
    for (int number = 1; number <= 3; ++number) {
        QAccessibleInterface *choice = QAccessible::queryAccessibleInterface(Button(QStringLiteral("PracticeKind%1").arg(number)));
        QCOMPARE(choice->role(), QAccessible::RadioButton);
        QCOMPARE(choice->state().checked, number == 2);
        QCOMPARE(choice->text(QAccessible::Name), Progress::KindTitle(Progress::Kinds[number - 1]));
        QVERIFY2(choice->text(QAccessible::Description).startsWith(QStringLiteral("3 之 %1").arg(number)),
                 qPrintable(choice->text(QAccessible::Description)));
    }
    QAccessible::queryAccessibleInterface(Button(QStringLiteral("PracticeKind3")))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(practice_->Kind(), Progress::Kind::Name);
    QTest::keyClick(practice_, Qt::Key_2, Qt::ControlModifier);

    Keys(QStringLiteral("人参 白术 茯苓 甘草"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
    QCOMPARE(practice_->Name(), QStringLiteral("升阳益胃汤"));
    QTest::keyClick(practice_, Qt::Key_3, Qt::ControlModifier);
    Keys(QStringLiteral("升阳益胃汤"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
    QTest::keyClick(practice_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(practice_->Kind(), Progress::Kind::Name);
    QVERIFY2(!practice_->Announced().contains(QStringLiteral("转到")), qPrintable(practice_->Announced()));
    QTest::keyClick(practice_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(practice_->Kind(), Progress::Kind::Composition);
    QVERIFY2(practice_->Announced().startsWith(QStringLiteral("已撤销：四君子汤 良好。转到组成练习。回到 四君子汤")),
             qPrintable(practice_->Announced()));
}

void TestDrillUi::keptAndReviewedByKind()
{
    QVERIFY(Open(QStringLiteral("四君子汤")));
    QCOMPARE(Tracker()->TurnOn(), QString());
    QTest::keyClick(practice_, Qt::Key_2, Qt::ControlModifier);
    // A reader started anew opens the practice on the drill last chosen,
    // kept with the progress.
    reader_.reset();
    reader_ = std::make_unique<Reader>();
    Form1->PageControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QVERIFY(Open(QStringLiteral("四君子汤")));
    QCOMPARE(practice_->Kind(), Progress::Kind::Composition);

    // Today's review of the verse and the herbs: each card in its own drill,
    // its button pressed in and the others not to be chosen until it is done;
    // the kinds take turns, one formula's cards never on the same day.
    const QString second = QStringLiteral("补益之剂/升阳益胃汤");
    QCOMPARE(Tracker()->SetReviewKinds({Progress::Kind::Verse, Progress::Kind::Composition}), QString());
    Tracker()->SetNewPerDay(1);
    practice_->OpenQueue(Tracker()->Today());
    QCOMPARE(practice_->QueueItems(), (QList<Progress::Item>{{Sijunzi, Progress::Kind::Verse},
                                                             {second, Progress::Kind::Composition}}));
    QCOMPARE(practice_->Kind(), Progress::Kind::Verse);
    QVERIFY(Button(QStringLiteral("PracticeKind1"))->isChecked() && Button(QStringLiteral("PracticeKind1"))->isEnabled());
    QVERIFY(!Button(QStringLiteral("PracticeKind2"))->isEnabled());
    QTest::keyClick(practice_, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(practice_->Kind(), Progress::Kind::Verse);
    practice_->RevealAll(true);
    practice_->Rate(3);
    QCOMPARE(practice_->Kind(), Progress::Kind::Composition);
    QCOMPARE(practice_->Name(), QStringLiteral("升阳益胃汤"));
    QVERIFY(Button(QStringLiteral("PracticeKind2"))->isChecked() && !Button(QStringLiteral("PracticeKind1"))->isEnabled());
    QVERIFY(practice_->Announced().endsWith(QStringLiteral("下一方：组成：升阳益胃汤，补益之剂第 2 方 · 全书第 2 / 307 方")));
    Keys(QStringLiteral("人参"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QTest::keyClick(practice_, Qt::Key_3);
    QCOMPARE(Tracker()->Card(second, Progress::Kind::Composition).reps, 1);
    QCOMPARE(Tracker()->Card(Sijunzi).reps, 1);
    QCOMPARE(Text("PracticeMessage"), QStringLiteral("今日复习完成。"));
    // The last card stays as it was rated, and takes no second rating.
    QVERIFY(!Button(QStringLiteral("PracticeRate3"))->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(practice_, Qt::Key_3);
    QCOMPARE(Tracker()->Card(second, Progress::Kind::Composition).reps, 1);
    QVERIFY(Button(QStringLiteral("PracticeKind1"))->isEnabled());
    QCOMPARE(practice_->Kind(), Progress::Kind::Composition);
}

QTEST_MAIN(TestDrillUi)
#include "tst_drillui.moc"
