// Recitation practice: the mask, the check of a typed line, and the window
// driven as a student uses it, on the text as it stands in the box.
#include "Harness.h"

#include "Announcer.h"

#include <QAccessible>

#include "FindWindow.h"
#include "PracticeWindow.h"
#include "Recitation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

using Recitation::Cell;

namespace {

const QString Line = QStringLiteral("四君子汤中和义　参术茯苓甘草比");

// Puts the caret on the first line of the full text that equals `line`.
void CaretOn(const QString &line)
{
    const QTextBlock block = Form1->Memo2->document()->find(line).block();
    QVERIFY2(block.isValid() && block.text() == line, qPrintable(line));
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::Right);
    Form1->Memo2->setTextCursor(cursor);
}

} // namespace

class TestPractice : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        reader_ = std::make_unique<Reader>();
        Form1->PageControl1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() { reader_.reset(); }

    void mask_data();
    void mask();
    void compare_data();
    void compare();
    void compareLongLines_data();
    void compareLongLines();
    void opening_data();
    void opening();
    void revealAndRecall();
    void firstCharacters();
    void formulaToFormula();
    void followsEditedText();
    void edges();
    void controlsHaveNames();
    void fromFindAndMenu();
    void heardAndKeyboard();

private:
    PracticeWindow *Open();
    QLineEdit *Field() const { return practice_->findChild<QLineEdit *>(QStringLiteral("PracticeField")); }
    QString Shown(int line) const; // a line's label as plain text
    QString Text(const char *name) const
    {
        return practice_->findChild<QLabel *>(QLatin1String(name))->text();
    }

    std::unique_ptr<Reader> reader_;
    PracticeWindow *practice_ = nullptr;
};

PracticeWindow *TestPractice::Open()
{
    return practice_ = OpenPracticeAtCaret();
}

QString TestPractice::Shown(int line) const
{
    QTextDocument html;
    html.setHtml(practice_->Lines().at(line));
    return html.toPlainText();
}

void TestPractice::mask_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mask");
    QTest::newRow("verse") << Line << "□□□□□□□　□□□□□□□";
    QTest::newRow("short half") << "二香合入香苏饮　仍有藿香葛传" << "□□□□□□□　□□□□□□";
    QTest::newRow("punctuation kept") << "甲，乙。(丙)" << "□，□。(□)";
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U00020000乙 \U0002A6A5") << "□□ □";
    QTest::newRow("empty") << "" << "";
}

void TestPractice::mask()
{
    QFETCH(QString, line);
    QFETCH(QString, mask);
    QCOMPARE(Recitation::Mask(line), mask);
}

// A typed line against the verse line: the marks and what a screen reader says.
void TestPractice::compare_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("said");

    QTest::newRow("exact") << "四君子汤中和义参术茯苓甘草比" << 0 << 0 << 0 << "全对";
    QTest::newRow("with the line's own space") << Line << 0 << 0 << 0 << "全对";
    QTest::newRow("full-width punctuation") << "四君子汤中和义，参术茯苓甘草比。" << 0 << 0 << 0 << "全对";
    QTest::newRow("half-width punctuation and spaces") << " 四君子汤 中和义, 参术茯苓甘草比. " << 0 << 0 << 0 << "全对";
    QTest::newRow("one wrong") << "四君子汤中和义参木茯苓甘草比" << 1 << 0 << 0 << "第9字应为「术」";
    QTest::newRow("one missing") << "四君子汤中和义参茯苓甘草比" << 0 << 1 << 0 << "第9字「术」漏写";
    QTest::newRow("two swapped") << "四君子汤中和义术参茯苓甘草比" << 2 << 0 << 0 << "第8字应为「参」；第9字应为「术」";
    QTest::newRow("extra at the end") << "四君子汤中和义参术茯苓甘草比好" << 0 << 0 << 1 << "多写「好」";
    QTest::newRow("extra inside") << "四君子汤中和义参白术茯苓甘草比" << 0 << 0 << 1 << "多写「白」";
    QTest::newRow("empty") << "" << 0 << 14 << 0 << "";
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"四君子汤中和义参术茯苓甘草\U00020000") << 1 << 0 << 0
                                     << QString::fromUcs4(U"第14字应为「比」");
}

void TestPractice::compare()
{
    QFETCH(QString, typed);
    QFETCH(int, wrong);
    QFETCH(int, missing);
    QFETCH(int, extra);
    QFETCH(QString, said);

    const Recitation::Check check = Recitation::Compare(Line, typed);
    QCOMPARE(check.wrong, wrong);
    QCOMPARE(check.missing, missing);
    QCOMPARE(check.extra, extra);
    QCOMPARE(check.Correct(), wrong + missing + extra == 0);
    if (!said.isEmpty())
        QCOMPARE(Recitation::Describe(check), said);
    // The cells show the whole line in its order, the space kept, extras added.
    QString line;
    for (const Cell &cell : check.cells)
        if (cell.kind != Cell::Extra)
            line += QString::fromUcs4(&cell.character, 1);
    QCOMPARE(line, Line);
    QCOMPARE(int(check.cells.size()), int(Line.size()) + extra);
}

// A pasted line of thousands of characters, and a typing of as many: aligned
// within a band around the diagonal, with the same marks where the typing
// follows the line.
void TestPractice::compareLongLines_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("1,000 (the whole table)") << 1000;
    QTest::newRow("10,000 (a band)") << 10000;
    QTest::newRow("32,767 (the field's limit)") << 32767;
}

void TestPractice::compareLongLines()
{
    QFETCH(int, length);
    QString line;
    for (int i = 0; i < length; ++i)
        line += QChar(0x4E00 + (i * 7919) % 20000);
    QString typed = line;
    typed[length / 2] = QChar(0x9FA5); // one wrong
    typed.remove(length / 10, 1);      // one left out
    typed.insert(length * 4 / 5, QChar(0x3400)); // one extra
    const Recitation::Check check = Recitation::Compare(line, typed);
    QCOMPARE(check.wrong, 1);
    QCOMPARE(check.missing, 1);
    QCOMPARE(check.extra, 1);
    QVERIFY(Recitation::Compare(line, line).Correct());
    // Only the beginning typed: the rest is missing, nothing wrong.
    const Recitation::Check start = Recitation::Compare(line, line.left(length / 3));
    QCOMPARE(start.missing, length - length / 3);
    QCOMPARE(start.wrong, 0);
    // Typed on far past the line: all of it right, the rest extra.
    const Recitation::Check past = Recitation::Compare(line.left(length / 3), line);
    QCOMPARE(past.extra, length - length / 3);
    QCOMPARE(past.wrong, 0);
}

// Where the caret is -> the formula the window opens on.
void TestPractice::opening_data()
{
    QTest::addColumn<QString>("caretLine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place");

    QTest::newRow("inside a verse") << "益以夏陈名六君　祛痰补气阳虚饵" << "四君子汤" << "补益之剂第 1 方 · 全书第 1 / 307 方";
    QTest::newRow("on a title") << "2．升阳益胃汤" << "升阳益胃汤" << "补益之剂第 2 方 · 全书第 2 / 307 方";
    QTest::newRow("on a heading") << ">>>>>>二、发表之剂" << "麻黄汤" << "发表之剂第 1 方 · 全书第 23 / 307 方";
    QTest::newRow("on a supplement line") << "增辑" << "独参汤" << "补益之剂第 11 方 · 全书第 11 / 307 方";
    QTest::newRow("on an empty line") << "" << "麻黄汤" << "发表之剂第 1 方 · 全书第 23 / 307 方";
}

void TestPractice::opening()
{
    QFETCH(QString, caretLine);
    QFETCH(QString, name);
    QFETCH(QString, place);

    if (caretLine.isEmpty()) { // the first empty line: after the first category
        QTextBlock block = Form1->Memo2->document()->begin();
        while (!block.text().isEmpty())
            block = block.next();
        Form1->Memo2->setTextCursor(QTextCursor(block));
    } else {
        CaretOn(caretLine);
    }
    QVERIFY(Open());
    QVERIFY(practice_->isVisible());
    QCOMPARE(practice_->windowTitle(), QStringLiteral("背诵：") + name);
    QCOMPARE(practice_->accessibleName(), practice_->windowTitle());
    QCOMPARE(practice_->parentWidget(), Form1);
    QVERIFY(!practice_->isModal());
    QCOMPARE(Text("PracticeName"), name);
    QCOMPARE(Text("PracticePlace"), place);
    // Every line hidden, keeping its shape.
    for (int k = 0; k < practice_->Lines().size(); ++k)
        QVERIFY(!Shown(k).contains(QRegularExpression(QStringLiteral("[^□\u3000]"))));
    // Esc closes it; the main window is as it was.
    QTest::keyClick(Field(), Qt::Key_Escape);
    QVERIFY(!practice_->isVisible());
    QCOMPARE(Form1->size(), QSize(566, 598));
}

void TestPractice::revealAndRecall()
{
    CaretOn(Line);
    Open();
    QCOMPARE(practice_->Lines().size(), 3);
    QCOMPARE(Text("PracticeFormulaCount"), QStringLiteral("本方尚未默写"));

    // Space in the empty field reveals the next line.
    QTest::keyClick(Field(), Qt::Key_Space);
    QCOMPARE(Shown(0), Line);
    QCOMPARE(Shown(1), QStringLiteral("□□□□□□□　□□□□□□□"));
    QVERIFY(Field()->text().isEmpty());

    // A line typed with one wrong character: revealed with it marked.
    TypeText(Field(), QStringLiteral("益以夏陈名六军　祛痰补气阳虚饵"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(Shown(1), QStringLiteral("益以夏陈名六君军　祛痰补气阳虚饵")); // 军 as typed, after 君
    QVERIFY(practice_->Lines().at(1).contains(QStringLiteral("underline")));
    // What the marks mean, under the lines while a line shows them.
    QVERIFY(practice_->findChild<QLabel *>(QStringLiteral("PracticeLegend"))->isVisible());
    QCOMPARE(practice_->findChild<QLabel *>(QStringLiteral("PracticeLine2"))->accessibleDescription(),
             QStringLiteral("第7字应为「君」"));
    QCOMPARE(Text("PracticeFormulaCount"), QStringLiteral("本方 0 / 1 句正确"));

    // Typed right, with a space typed in the middle.
    TypeText(Field(), QStringLiteral("除却半夏名异功"));
    QTest::keyClick(Field(), Qt::Key_Space);
    TypeText(Field(), QStringLiteral("或加香砂胃寒使"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(Text("PracticeFormulaCount"), QStringLiteral("本方 1 / 2 句正确"));
    QCOMPARE(Text("PracticeSessionCount"), QStringLiteral("本次：1 方，1 / 2 句"));
    QVERIFY(!Field()->isEnabled()); // nothing left to recall

    // Hide them all and recall again: an empty Enter reveals, not recalled.
    for (QPushButton *button : practice_->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("全部隐藏"))
            button->click();
    QCOMPARE(Shown(0), QStringLiteral("□□□□□□□　□□□□□□□"));
    QCOMPARE(Text("PracticeFormulaCount"), QStringLiteral("本方尚未默写")); // begun again
    QVERIFY(!practice_->findChild<QLabel *>(QStringLiteral("PracticeLegend"))->isVisible());
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(Shown(0), Line);
    QCOMPARE(Text("PracticeFormulaCount"), QStringLiteral("本方 0 / 1 句正确"));
    auto *first = practice_->findChild<QLabel *>(QStringLiteral("PracticeLine1"));
    QCOMPARE(first->accessibleName(), QStringLiteral("第1句：") + Line);
    QCOMPARE(first->accessibleDescription(), QStringLiteral("未默写"));
    for (QPushButton *button : practice_->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("全部显示"))
            button->click();
    QCOMPARE(Shown(2), QStringLiteral("除却半夏名异功　或加香砂胃寒使"));

    // A 1 MB paste: checked at once, the extra shown marked and capped;
    // never struck through, which can turn one character into another.
    practice_->RevealAll(false);
    Field()->insert(QString(512 * 1024, QChar(0x6C64)));
    QTest::keyClick(Field(), Qt::Key_Return);
    QVERIFY(!practice_->Lines().at(0).contains(QStringLiteral("line-through")));
    QVERIFY(practice_->Lines().at(0).count(QStringLiteral("overline")) <= Recitation::MaxExtraShown);
    QVERIFY(practice_->Lines().at(0).count(QStringLiteral("overline")) > 0);
    QVERIFY(practice_->Lines().at(0).contains(QStringLiteral("…")));
}

void TestPractice::firstCharacters()
{
    // 首字: the first character of each hidden half-line; a line so hinted
    // counts as not recalled, even typed right.
    CaretOn(Line);
    Open();
    QTest::keyClick(Field(), Qt::Key_Space);
    QTest::keyClick(Field(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(Shown(0), Line); // shown already: as it was
    QCOMPARE(Shown(1), QStringLiteral("益□□□□□□　祛□□□□□□"));
    QCOMPARE(Shown(2), QStringLiteral("除□□□□□□　或□□□□□□"));
    QCOMPARE(practice_->Announced(), QStringLiteral("首字：第2句：益　祛；第3句：除　或"));
    for (const QString &line : {QStringLiteral("益以夏陈名六君　祛痰补气阳虚饵"), QStringLiteral("除却半夏名异功　或加香砂胃寒使")}) {
        TypeText(Field(), line);
        QTest::keyClick(Field(), Qt::Key_Return);
    }
    QCOMPARE(practice_->SuggestedRating(), 1); // two lines not recalled
    // Hidden again: no hints left.
    practice_->RevealAll(false);
    QCOMPARE(Shown(1), QStringLiteral("□□□□□□□　□□□□□□□"));
}

void TestPractice::formulaToFormula()
{
    CaretOn(QStringLiteral("12．斑龙丸")); // the first category's last formula
    Open();
    QCOMPARE(practice_->Name(), QStringLiteral("斑龙丸"));
    QTest::keyClick(Field(), Qt::Key_Space);
    QTest::keyClick(Field(), Qt::Key_PageDown);
    QCOMPARE(practice_->Name(), QStringLiteral("麻黄汤")); // across the category boundary
    QCOMPARE(Text("PracticePlace"), QStringLiteral("发表之剂第 1 方 · 全书第 23 / 307 方"));
    QCOMPARE(Shown(0), QStringLiteral("□□□□□□□　□□□□□□□")); // starting hidden
    QTest::keyClick(Field(), Qt::Key_PageUp);
    QCOMPARE(practice_->Name(), QStringLiteral("斑龙丸"));

    // The last formula: PgDn does nothing. The first: PgUp does nothing.
    CaretOn(QStringLiteral("5．保赤丹"));
    Open();
    QCOMPARE(Text("PracticePlace"), QStringLiteral("幼科第 5 方 · 全书第 307 / 307 方"));
    QTest::keyClick(Field(), Qt::Key_PageDown);
    QCOMPARE(practice_->Name(), QStringLiteral("保赤丹"));
    CaretOn(QStringLiteral("1．四君子汤"));
    Open();
    QTest::keyClick(Field(), Qt::Key_PageUp);
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));

    // Formulas of two, six and thirteen lines.
    const QList<QPair<QString, int>> sizes = {
        {QStringLiteral("2．升阳益胃汤"), 2}, {QStringLiteral("5．金匮肾气丸"), 6}, {QStringLiteral("1．妊娠六合汤"), 13}};
    for (const auto &[title, count] : sizes) {
        CaretOn(title);
        Open();
        QCOMPARE(practice_->Lines().size(), count);
        for (int k = 0; k < count; ++k)
            QTest::keyClick(Field(), Qt::Key_Space);
        QCOMPARE(Shown(count - 1).size(), 15);
        QVERIFY(!Field()->isEnabled());
    }
}

void TestPractice::followsEditedText()
{
    CaretOn(Line);
    Open();
    QTest::keyClick(Field(), Qt::Key_Space);
    // The user edits the formula's first line to another length, and adds a
    // formula above it: the window reads the text again at its next action.
    QTextCursor cursor = Form1->Memo2->document()->find(Line);
    cursor.insertText(QStringLiteral("四君子汤　参术苓草"));
    QTextCursor(Form1->Memo2->document()).insertText(QStringLiteral("0．自拟方\n自拟一方用黄芪　补气升阳效可期\n"));
    QTest::keyClick(Field(), Qt::Key_Space);
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));
    QCOMPARE(Shown(0), QStringLiteral("四君子汤　参术苓草"));
    QCOMPARE(Text("PracticePlace"), QStringLiteral("补益之剂第 1 方 · 全书第 2 / 308 方"));
    QCOMPARE(Shown(1), QStringLiteral("益以夏陈名六君　祛痰补气阳虚饵"));

    // The title deleted: the window says so and offers the nearest formula.
    cursor = Form1->Memo2->document()->find(QStringLiteral("1．四君子汤"));
    cursor.removeSelectedText();
    QTest::keyClick(Field(), Qt::Key_Space);
    auto *notice = practice_->findChild<QLabel *>(QStringLiteral("PracticeNotice"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("「四君子汤」已不在原文中。"));
    QVERIFY(practice_->Lines().isEmpty());
    auto *nearest = practice_->findChild<QPushButton *>(QStringLiteral("PracticeNearest"));
    QVERIFY(nearest->isVisible());
    QCOMPARE(nearest->text(), QStringLiteral("转到最近的一方：升阳益胃汤"));
    // An undo brings it back.
    Form1->Memo2->undo();
    QTest::keyClick(Field(), Qt::Key_Space);
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));
    QVERIFY(!notice->isVisible());
    Form1->Memo2->redo();
    QTest::keyClick(Field(), Qt::Key_Space);
    QVERIFY(notice->isVisible());
    nearest->click();
    QCOMPARE(practice_->Name(), QStringLiteral("升阳益胃汤"));
    QVERIFY(!notice->isVisible());
}

void TestPractice::edges()
{
    // A title with no verse under it.
    QTextCursor(Form1->Memo2->document()).insertText(QStringLiteral("1．无诗之方\n\n"));
    Form1->Memo2->moveCursor(QTextCursor::Start);
    Open();
    QCOMPARE(practice_->Name(), QStringLiteral("无诗之方"));
    QCOMPARE(Text("PracticeNotice"), QStringLiteral("此方原文下没有诗句。"));
    QVERIFY(!Field()->isEnabled());
    QTest::keyClick(practice_, Qt::Key_PageDown);
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));

    // The appendix lines: the next formula.
    CaretOn(QStringLiteral("附：(一)便用杂方"));
    Open();
    QCOMPARE(Text("PracticePlace").left(4), QStringLiteral("便用杂方"));
    QVERIFY(practice_->Name() != QStringLiteral("保赤丹"));

    // An empty full text: nothing to practise, no crash.
    Form1->Memo2->clear();
    Open();
    QCOMPARE(practice_->Formula(), -1);
    QCOMPARE(Text("PracticeNotice"), QStringLiteral("原文中没有可背诵的方剂。"));
    QTest::keyClick(Field(), Qt::Key_Space);
    QTest::keyClick(practice_, Qt::Key_PageDown);
    practice_->CheckTyped();
    QVERIFY(practice_->Lines().isEmpty());
}

void TestPractice::controlsHaveNames()
{
    CaretOn(Line);
    Open();
    QTest::keyClick(Field(), Qt::Key_Space);
    const auto widgets = practice_->findChildren<QWidget *>();
    int named = 0;
    for (const QWidget *widget : widgets) {
        const bool control = qobject_cast<const QLabel *>(widget) || qobject_cast<const QLineEdit *>(widget)
                             || qobject_cast<const QPushButton *>(widget);
        if (!control || !widget->isVisibleTo(practice_))
            continue;
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        ++named;
    }
    QVERIFY(named >= 13);
    QCOMPARE(practice_->findChild<QLabel *>(QStringLiteral("PracticeLine2"))->accessibleDescription(),
             QStringLiteral("已隐藏，14字"));
}

void TestPractice::fromFindAndMenu()
{
    // Ctrl+Enter on a formula row of the find window.
    QApplication::setActiveWindow(Form1);
    QTest::keyClick(Form1, Qt::Key_F, Qt::ControlModifier);
    auto *find = Form1->findChild<FindWindow *>();
    QVERIFY(find);
    auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
    TypeText(field, QStringLiteral("xcht"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    practice_ = Form1->findChild<PracticeWindow *>();
    QVERIFY(practice_ && practice_->isVisible());
    QVERIFY(!find->isVisible());
    QCOMPARE(practice_->Name(), QStringLiteral("小柴胡汤"));

    // Ctrl+Enter on a line of a formula's verse: that formula; on a 附方's
    // name there, its own drill.
    for (const auto &[query, name] : {std::pair{QStringLiteral("枳实厚朴大黄饶"), QStringLiteral("大承气汤")},
                                      std::pair{QStringLiteral("名异功"), QStringLiteral("异功散")}}) {
        QApplication::setActiveWindow(Form1);
        QTest::keyClick(Form1, Qt::Key_F, Qt::ControlModifier);
        field->clear();
        TypeText(field, query);
        QCOMPARE(find->Results().first().kind, FindResult::Line);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(practice_->Name(), name);
    }
    practice_->SetKind(Progress::Kind::Verse);
    QCOMPARE(practice_->Name(), QStringLiteral("四君子汤"));

    // The full-text box's context menu: by the menu key, the formula at the
    // caret; by the mouse, the one under the pointer.
    CaretOn(QStringLiteral("1．大柴胡汤"));
    QVERIFY(ChooseFromContextMenu(Form1->Memo2, QContextMenuEvent::Keyboard, QStringLiteral("背诵此方")));
    QCOMPARE(practice_->Name(), QStringLiteral("大柴胡汤"));
    QTextBlock title = Form1->Memo2->document()->find(QStringLiteral("1．大柴胡汤")).block().next();
    while (title.isValid() && !title.text().contains(QStringLiteral("．")))
        title = title.next(); // the next formula's title, a few lines below
    QVERIFY(title.isValid());
    Form1->Memo2->centerCursor();
    const QPoint at = Form1->Memo2->cursorRect(QTextCursor(title.next())).center();
    QVERIFY(Form1->Memo2->viewport()->rect().contains(at));
    QVERIFY(ChooseFromContextMenu(Form1->Memo2->viewport(), QContextMenuEvent::Mouse, QStringLiteral("背诵此方"), at));
    QCOMPARE(practice_->Name(), title.text().section(QStringLiteral("．"), 1));
    // Shift+F10, as the menu key.
    CaretOn(QStringLiteral("1．大柴胡汤"));
    QVERIFY(ChooseFromMenu(QStringLiteral("背诵此方"), [] {
        QApplication::setActiveWindow(Form1);
        Form1->Memo2->setFocus();
        QTest::keyClick(Form1->Memo2, Qt::Key_F10, Qt::ShiftModifier);
    }));
    QCOMPARE(practice_->Name(), QStringLiteral("大柴胡汤"));

    // Ctrl+R on the introduction's page: the full text, and its formula.
    Form1->PageControl1->setCurrentIndex(0);
    QApplication::setActiveWindow(Form1);
    QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    QCOMPARE(practice_->Name(), QStringLiteral("大柴胡汤"));
}


// What a screen reader hears without the user moving, the labels heard with
// their content, traditional characters typed, and the keyboard.
void TestPractice::heardAndKeyboard()
{
    CaretOn(QStringLiteral("升阳益胃参术芪　黄连半夏草陈皮"));
    Open();
    const auto name = [this](const char *object) {
        return practice_->findChild<QWidget *>(QLatin1String(object))->accessibleName();
    };
    QCOMPARE(name("PracticeName"), QStringLiteral("方名：升阳益胃汤"));
    QCOMPARE(name("PracticePlace"), QStringLiteral("补益之剂第 2 方 · 全书第 2 / 307 方"));

    // Space reveals, Enter checks: each result is said as a notification,
    // which a screen reader speaks where the focus stays; no control keeps it
    // as its description, to be heard again later out of place.
    const auto said = [this] {
        QAccessibleInterface *note = QAccessible::queryAccessibleInterface(practice_->findChild<Announcer *>());
        return note && note->role() == QAccessible::Notification && !note->state().invisible ? note->text(QAccessible::Name)
                                                                                          : QString();
    };
    QTest::keyClick(Field(), Qt::Key_Space);
    QCOMPARE(practice_->Announced(), QStringLiteral("第1句：升阳益胃参术芪　黄连半夏草陈皮"));
    QCOMPARE(said(), practice_->Announced());
    QCOMPARE(Field()->accessibleDescription(), QString());
    // Typed in traditional characters, one of them wrong.
    TypeText(Field(), QStringLiteral("苓瀉防風羌獨活　柴胡白芍薑棗隨"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(practice_->Announced(), QStringLiteral("第2句：苓泻防风羌独活　柴胡白芍姜枣随；全对。请评分，建议：困难 · 1天"));
    QCOMPARE(said(), practice_->Announced());
    QCOMPARE(name("PracticeFormulaCount"), QStringLiteral("本方 1 / 1 句正确"));
    QCOMPARE(QApplication::focusWidget(), practice_->findChild<QPushButton *>(QStringLiteral("PracticeRate2")));
    QCOMPARE(QApplication::focusWidget()->accessibleDescription(), QString());
    // A rating says itself and the next formula, nothing of the one before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(practice_->Announced(), QStringLiteral("已评：升阳益胃汤 困难。下一方：黄芪鳖甲散，补益之剂第 3 方 · 全书第 3 / 307 方"));
    practice_->Step(-1);
    QCOMPARE(practice_->Announced(), QStringLiteral("升阳益胃汤，补益之剂第 2 方 · 全书第 2 / 307 方"));
    // 全部显示 says the lines it shows, and that a rating is due (the rating
    // with the focus says which is suggested: not said twice).
    QTest::keyClick(Field(), Qt::Key_Space);
    practice_->RevealAll(true);
    QCOMPARE(practice_->Announced(), QStringLiteral("已全部显示：第2句：苓泻防风羌独活　柴胡白芍姜枣随。请评分"));

    // Hidden again: a skipped line is greyed; a wrong one shows what was typed.
    practice_->RevealAll(false);
    QTest::keyClick(Field(), Qt::Key_Return);
    QVERIFY(practice_->Lines().at(0).contains(QStringLiteral("#8a8a8a")));
    QCOMPARE(practice_->Announced(), QStringLiteral("第1句：升阳益胃参术芪　黄连半夏草陈皮；未默写"));
    TypeText(Field(), QStringLiteral("苓泻防风羌独活　柴胡白芍姜枣水"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QCOMPARE(Shown(1), QStringLiteral("苓泻防风羌独活　柴胡白芍姜枣随水"));
    QVERIFY(practice_->Announced().startsWith(QStringLiteral("第2句：苓泻防风羌独活　柴胡白芍姜枣随；第14字应为「随」。请评分，建议：重来")));

    // Tab walks the window in its visual order; typing on a button reaches
    // the field.
    practice_->RevealAll(false);
    QCOMPARE(QApplication::focusWidget(), Field());
    QStringList order;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->accessibleName();
    }
    QCOMPARE(order, (QStringList{QStringLiteral("撤销评分：上一方：升阳益胃汤 · 困难"), QStringLiteral("上一方"), QStringLiteral("下一句"), QStringLiteral("全部显示"),
                                 QStringLiteral("下一方"), QStringLiteral("拼音"), QStringLiteral("开启进度记录"),
                                 QStringLiteral("默写")}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (const QChar c : QStringLiteral("ling")) // each key where the focus is, as the keyboard sends it
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QCOMPARE(QApplication::focusWidget(), Field());
    QCOMPARE(Field()->text(), QStringLiteral("ling"));
}

QTEST_MAIN(TestPractice)
#include "tst_practice.moc"
