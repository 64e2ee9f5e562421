// The find window: what a query finds, where choosing a result lands, F3 and
// the highlights, and queries that are not what the finder expects.
#include "Harness.h"

#include "FindWindow.h"
#include "ReaderTools.h"
#include "TextIndex.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>

class TestFind : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnFirstUse();
    void queries_data();
    void queries();
    void landing_data();
    void landing();
    void duplicateNames();
    void badInput_data();
    void badInput();
    void followsTheText();
    void withoutOpenCC();
    void nextAndPrevious();
    void herbByStandardName();
    void herbInAnyScript_data();
    void herbInAnyScript();
    void highlights();
    void keysAndAccessibility();
    void pinyinInContext();

private:
    FindWindow *Open();
    void Type(const QString &query);
    QString TopText() const;

    std::unique_ptr<Reader> reader_;
};

void TestFind::init()
{
    reader_ = std::make_unique<Reader>();
}

void TestFind::cleanup()
{
    reader_.reset();
}

FindWindow *TestFind::Open()
{
    QApplication::setActiveWindow(Form1);
    QTest::keyClick(Form1, Qt::Key_F, Qt::ControlModifier);
    auto *find = Form1->findChild<FindWindow *>();
    if (find)
        QApplication::setActiveWindow(find);
    return find;
}

void TestFind::Type(const QString &query)
{
    auto *field = Form1->findChild<QLineEdit *>(QStringLiteral("FindField"));
    QVERIFY(field);
    field->selectAll();
    if (query.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        TypeText(field, query);
    QCOMPARE(field->text(), query);
}

QString TestFind::TopText() const
{
    return Form1->Memo2->cursorForPosition(QPoint(2, 2)).block().text();
}

void TestFind::opensOnFirstUse()
{
    QVERIFY(!Form1->findChild<FindWindow *>());
    FindWindow *find = Open();
    QVERIFY(find);
    QVERIFY(find->isVisible());
    QCOMPARE(find->windowTitle(), QStringLiteral("查找"));
    QCOMPARE(find->parentWidget(), Form1);
    QVERIFY(!find->isModal());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("FindField"));
    Type(QStringLiteral("柴胡"));

    // Esc closes it; opening again brings the query back, selected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!find->isVisible());
    QCOMPARE(Open(), find);
    auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
    QCOMPARE(field->selectedText(), QStringLiteral("柴胡"));

    // The main window is as it was: its size, and the empty status bar.
    QCOMPARE(Form1->size(), QSize(566, 598));
    QVERIFY(Form1->StatusBar1->currentMessage().isEmpty());
}

// Query -> the first result's kind, name and category, and how many rows.
void TestFind::queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("alsoFound"); // names among the results

    const int formula = FindResult::Formula, category = FindResult::Category, line = FindResult::Line;
    QTest::newRow("exact name") << "小柴胡汤" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("characters inside") << "柴胡" << formula << "小柴胡汤" << "和解之剂" << QStringList{"大柴胡汤"};
    QTest::newRow("full pinyin") << "xiaochaihutang" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("pinyin beginning") << "xiaochaihu" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("initials") << "xcht" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("upper case and spaces") << "X C H T" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("full-width letters") << "ｘｃｈｔ" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("syllables and initials") << "xiaoch" << formula << "小承气汤" << "攻里之剂" << QStringList{"小柴胡汤"};
    QTest::newRow("characters and pinyin") << "小chaihu" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("参 as shen") << "renshenbaidusan" << formula << "人参败毒散" << "发表之剂" << QStringList();
    QTest::newRow("参 as can") << "rencanbaidusan" << formula << "人参败毒散" << "发表之剂" << QStringList();
    QTest::newRow("地 as di") << "dihuangyinzi" << formula << "地黄饮子" << "祛风之剂" << QStringList();
    QTest::newRow("地 as de") << "dehuangyinzi" << formula << "地黄饮子" << "祛风之剂" << QStringList();
    QTest::newRow("ü as v") << "yunvjian" << formula << "玉女煎" << "泻火之剂" << QStringList();
    QTest::newRow("ü as u") << "yunujian" << formula << "玉女煎" << "泻火之剂" << QStringList();
    QTest::newRow("pinyin inside a name") << "chaihutang" << formula << "小柴胡汤" << "和解之剂" << QStringList{"大柴胡汤"};
    QTest::newRow("traditional") << "小柴胡湯" << formula << "小柴胡汤" << "和解之剂" << QStringList();
    QTest::newRow("traditional, three changed") << "藿香正氣散" << formula << "藿香正气散" << "和解之剂" << QStringList();
    QTest::newRow("traditional herb") << "乾薑" << line << "" << "" << QStringList();
    QTest::newRow("category") << "理血之剂" << category << "理血之剂" << "理血之剂" << QStringList();
    QTest::newRow("category in pinyin") << "lixuezhiji" << category << "理血之剂" << "理血之剂" << QStringList();
    QTest::newRow("herb in a name and in verses") << "细辛" << formula << "麻黄附子细辛汤" << "发表之剂" << QStringList();
    QTest::newRow("rare character kept as typed") << "瞤" << line << "真武汤" << "祛寒之剂" << QStringList();
    QTest::newRow("parenthesis is text") << "(" << line << "" << "便用杂方" << QStringList();
}

void TestFind::queries()
{
    QFETCH(QString, query);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QStringList, alsoFound);

    FindWindow *find = Open();
    Type(query);
    const QList<FindResult> &results = find->Results();
    QVERIFY(!results.isEmpty());
    const FindResult &first = results.first();
    QCOMPARE(int(first.kind), kind);
    if (!name.isEmpty() || kind != FindResult::Line)
        QCOMPARE(first.name, name);
    if (!category.isEmpty())
        QCOMPARE(first.category, category);
    if (kind == FindResult::Line && query == QStringLiteral("乾薑")) {
        // 干姜 where a verse writes it so, and where it writes 姜 for it, said so.
        const QString marked = first.line.mid(first.mark, first.markLength);
        QVERIFY2(marked == QStringLiteral("干姜") || first.herb == marked + QStringLiteral("（干姜）"), qPrintable(marked));
        QVERIFY(std::any_of(results.cbegin(), results.cend(), [](const FindResult &r) {
            return r.kind == FindResult::Line && r.line.mid(r.mark, r.markLength) == QStringLiteral("干姜") && r.herb.isEmpty();
        }));
    }
    for (const QString &other : alsoFound) {
        const bool found = std::any_of(results.cbegin(), results.cend(),
                                       [&](const FindResult &r) { return r.name == other; });
        QVERIFY2(found, qPrintable(other));
    }
}

// Query -> after Enter: the selected text and the view's top line.
void TestFind::landing_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("top");

    QTest::newRow("formula") << "xcht" << 0 << "小柴胡汤" << "1．小柴胡汤";
    QTest::newRow("formula, ASCII full stop") << "shenshusan" << 0 << "神术散" << "8.神术散";
    QTest::newRow("category") << "祛寒之剂" << 0 << "祛寒之剂" << ">>>>>>十一、祛寒之剂";
    QTest::newRow("verse line") << "悸眩瞤" << 0 << "悸眩瞤" << "2．真武汤";
    QTest::newRow("traditional, in a verse") << "溫脾參附" << 0 << "温脾参附" << "6．温脾汤";
    QTest::newRow("second result") << "柴胡" << 1 << "大柴胡汤" << "1．大柴胡汤";
    QTest::newRow("last category") << "经产之剂" << 0 << "经产之剂" << QString();
}

void TestFind::landing()
{
    QFETCH(QString, query);
    QFETCH(int, downs);
    QFETCH(QString, selected);
    QFETCH(QString, top);

    const int listRow = Form1->ListBox1->currentRow();
    FindWindow *find = Open();
    Type(query);
    QWidget *field = QApplication::focusWidget();
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);

    QVERIFY(!find->isVisible());
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    QCOMPARE(Form1->focusWidget(), Form1->Memo2);
    const QTextCursor cursor = Form1->Memo2->textCursor();
    QCOMPARE(cursor.selectedText(), selected);
    QCOMPARE(cursor.position(), cursor.selectionEnd()); // the caret at the end
    if (!top.isEmpty())
        QCOMPARE(TopText(), top);
    else // near the end of the text: the view stays at the end, the selection in view
        QVERIFY(Form1->Memo2->viewport()->rect().contains(Form1->Memo2->cursorRect()));
    QCOMPARE(Form1->ListBox1->currentRow(), listRow); // the list is left alone
}

void TestFind::duplicateNames()
{
    FindWindow *find = Open();
    const QList<QPair<QString, QStringList>> names = {
        {QStringLiteral("紫菀汤"), {QStringLiteral("补益之剂"), QStringLiteral("经产之剂")}},
        {QStringLiteral("地黄饮子"), {QStringLiteral("祛风之剂"), QStringLiteral("润燥之剂")}},
        {QStringLiteral("柏子仁丸"), {QStringLiteral("收涩之剂"), QStringLiteral("经产之剂")}},
    };
    for (const auto &[name, categories] : names) {
        Type(name);
        QStringList found;
        for (const FindResult &result : find->Results())
            if (result.kind == FindResult::Formula && result.name == name)
                found << result.category;
        QCOMPARE(found, categories);
    }
    // The second row goes to the second formula of the name.
    Type(QStringLiteral("紫菀汤"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(TopText(), QStringLiteral("5．紫菀汤"));
}

void TestFind::badInput_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("nothing"); // one 找不到 row; else no rows at all

    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces") << "   " << false;
    QTest::newRow("ideographic space") << QString(QChar(0x3000)) << false;
    QTest::newRow("regular expression") << ".*" << true;
    QTest::newRow("backslash") << "\\" << true;
    QTest::newRow("not pinyin") << "qqqq" << true;
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U00020000\U0002A6A5") << true;
    QTest::newRow("pinyin after a match") << "xchtqqqq" << true;
}

void TestFind::badInput()
{
    QFETCH(QString, query);
    QFETCH(bool, nothing);

    FindWindow *find = Open();
    Type(query);
    if (nothing) {
        QCOMPARE(find->Results().size(), 1);
        QCOMPARE(int(find->Results().first().kind), int(FindResult::Nothing));
        auto *list = find->findChild<QListView *>(QStringLiteral("FindResults"));
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("找不到"));
        QVERIFY(!(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsSelectable));
    } else {
        QVERIFY(find->Results().isEmpty());
    }
    // Enter does nothing: the window stays, the text is untouched.
    const QTextCursor before = Form1->Memo2->textCursor();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(find->isVisible());
    QCOMPARE(Form1->Memo2->textCursor(), before);
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
}

void TestFind::followsTheText()
{
    FindWindow *find = Open();
    Type(QStringLiteral("四君子汤"));
    QCOMPARE(int(find->Results().first().kind), int(FindResult::Formula));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The user deletes the title and types a line of their own at the end.
    QPlainTextEdit *memo = Form1->Memo2;
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.select(QTextCursor::BlockUnderCursor);
    QCOMPARE(cursor.selectedText().mid(1), QStringLiteral("1．四君子汤"));
    cursor.removeSelectedText();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n自拟一方用黄芪"));

    Open();
    for (const FindResult &result : find->Results())
        QVERIFY(result.kind != FindResult::Formula || result.name != QStringLiteral("四君子汤"));
    Type(QStringLiteral("自拟一方"));
    QCOMPARE(find->Results().size(), 1);
    QCOMPARE(int(find->Results().first().kind), int(FindResult::Line));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("自拟一方"));
}

void TestFind::withoutOpenCC()
{
    // A configuration that cannot be loaded: the query as typed still works.
    FindWindow find(Form1, Form1->Memo2, QStringLiteral("/nonexistent/t2s.json"));
    auto *field = find.findChild<QLineEdit *>(QStringLiteral("FindField"));
    field->setText(QStringLiteral("小柴胡湯"));
    QCOMPARE(int(find.Results().first().kind), int(FindResult::Nothing));
    QVERIFY(!find.Search().HasSimplifier());
    field->setText(QStringLiteral("小柴胡"));
    QCOMPARE(find.Results().first().name, QStringLiteral("小柴胡汤"));
}

void TestFind::nextAndPrevious()
{
    // With no query yet, F3 opens the find window.
    QTest::keyClick(Form1, Qt::Key_F3);
    FindWindow *find = Form1->findChild<FindWindow *>();
    QVERIFY(find && find->isVisible());
    Type(QStringLiteral("细辛"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    const QString text = Form1->Memo2->toPlainText();
    QList<int> all;
    for (qsizetype at = text.indexOf(QStringLiteral("细辛")); at >= 0; at = text.indexOf(QStringLiteral("细辛"), at + 1))
        all << int(at);
    QVERIFY(all.size() > 5);
    QList<int> seen;
    QApplication::setActiveWindow(Form1);
    // and the verses' 辛 for it (a herb's name finds its shorthands too)
    all.clear();
    for (const Span &span : find->Search().Occurrences(QStringLiteral("细辛")))
        all << span.start;
    for (int i = 0; i <= all.size(); ++i) {
        QTest::keyClick(Form1, Qt::Key_F3);
        seen << Form1->Memo2->textCursor().selectionStart();
        QVERIFY(QStringLiteral("细辛").contains(Form1->Memo2->textCursor().selectedText()));
        QCOMPARE(Form1->focusWidget(), Form1->Memo2);
    }
    QCOMPARE(seen, all + QList<int>{all.first()}); // in order, wrapping at the end
    QApplication::setActiveWindow(Form1);
    QTest::keyClick(Form1, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(Form1->Memo2->textCursor().selectionStart(), all.last()); // and back at the start
    QTest::keyClick(Form1, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(Form1->Memo2->textCursor().selectionStart(), all[all.size() - 2]);
    // The formula holding the place shows from its title line.
    QCOMPARE(TopText(), QStringLiteral("1．妊娠六合汤"));
}

void TestFind::herbByStandardName()
{
    // 白术 finds 四君子汤 by its 术, said so in the row and marked in the text.
    FindWindow *find = Open();
    Type(QStringLiteral("白术"));
    const QList<FindResult> &results = find->Results();
    const auto row = std::find_if(results.cbegin(), results.cend(),
                                  [](const FindResult &r) { return r.name == QStringLiteral("四君子汤"); });
    QVERIFY(row != results.cend());
    QCOMPARE(int(row->kind), int(FindResult::Line));
    QCOMPARE(row->line.mid(row->mark, row->markLength), QStringLiteral("术"));
    QCOMPARE(row->herb, QStringLiteral("术（白术）"));
    auto *list = find->findChild<QListView *>(QStringLiteral("FindResults"));
    QCOMPARE(list->model()->index(int(row - results.cbegin()), 0).data().toString(),
             QStringLiteral("四君子汤　术（白术）　补益之剂"));
    // 木香槟榔丸's 术 is 莪术: not found.
    QVERIFY(std::none_of(results.cbegin(), results.cend(), [](const FindResult &r) { return r.name == QStringLiteral("木香槟榔丸"); }));
    QStringList highlighted;
    for (const QTextEdit::ExtraSelection &selection : Form1->Memo2->extraSelections())
        highlighted << selection.cursor.selectedText();
    QVERIFY(highlighted.contains(QStringLiteral("术")));
    // Another name of a herb finds it alike: 山萸肉 the 山萸 of 金匮肾气丸.
    Type(QStringLiteral("山萸肉"));
    const auto other = std::find_if(find->Results().cbegin(), find->Results().cend(),
                                    [](const FindResult &r) { return r.name == QStringLiteral("金匮肾气丸"); });
    QVERIFY(other != find->Results().cend());
    QCOMPARE(other->herb, QStringLiteral("山萸（山茱萸）"));
}

void TestFind::herbInAnyScript_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("traditional") << "白朮";
    QTest::newRow("pinyin") << "baizhu";
    QTest::newRow("pinyin with tones and a space") << "bái zhú";
    QTest::newRow("pinyin with tones' digits") << "Bai2 Zhu2";
}

void TestFind::herbInAnyScript()
{
    // A herb's name in any script finds the places its characters find,
    // the verses' shorthands for it among them; a place naming two herbs
    // says both.
    QFETCH(QString, query);
    FindWindow *find = Open();
    const auto lines = [this, find](const QString &typed) {
        Type(typed);
        QStringList found;
        for (const FindResult &result : find->Results())
            if (result.kind == FindResult::Line)
                found << QStringLiteral("%1 %2+%3 %4").arg(result.name).arg(result.select).arg(result.selectLength).arg(result.herb);
        return found;
    };
    const QStringList characters = lines(QStringLiteral("白术"));
    QVERIFY(characters.size() > 40);
    QVERIFY(characters.filter(QStringLiteral(" 术（白术）")).size() > 10);
    QCOMPARE(characters.filter(QStringLiteral(" 二术（苍术、白术）")).size(), 2);
    QCOMPARE(lines(query), characters);
    // and the same places highlighted, for F3 to step through.
    QVERIFY(find->Search().Occurrences(query) == find->Search().Occurrences(QStringLiteral("白术")));
}

void TestFind::highlights()
{
    Open();
    Type(QStringLiteral("干姜"));
    // Where the verses write it so, and where they write it otherwise (姜, 黑姜).
    const int count = int(Form1->findChild<FindWindow *>()->Search().Occurrences(QStringLiteral("干姜")).size());
    QVERIFY(count > Form1->Memo2->toPlainText().count(QStringLiteral("干姜")));
    QCOMPARE(Form1->Memo2->extraSelections().size(), count);
    for (const QTextEdit::ExtraSelection &selection : Form1->Memo2->extraSelections())
        QVERIFY(selection.cursor.selectedText().endsWith(QStringLiteral("姜")));
    // Text typed into the box is highlighted too.
    QTextCursor end(Form1->Memo2->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("干姜"));
    QCOMPARE(Form1->Memo2->extraSelections().size(), count + 1);
    // A pinyin query highlights the names it finds.
    Type(QStringLiteral("xcht"));
    QStringList names;
    for (const FindResult &result : Form1->findChild<FindWindow *>()->Results())
        names << result.name;
    QStringList highlighted;
    for (const QTextEdit::ExtraSelection &selection : Form1->Memo2->extraSelections())
        highlighted << selection.cursor.selectedText();
    QVERIFY(highlighted.contains(QStringLiteral("小柴胡汤")));
    QCOMPARE(highlighted.size(), names.size());
    for (const QString &name : highlighted)
        QVERIFY(names.contains(name));
    Type(QString());
    QVERIFY(Form1->Memo2->extraSelections().isEmpty());
}

void TestFind::keysAndAccessibility()
{
    FindWindow *find = Open();
    Type(QStringLiteral("汤"));
    auto *list = find->findChild<QListView *>(QStringLiteral("FindResults"));
    QCOMPARE(list->accessibleName(), QStringLiteral("查找结果"));
    QCOMPARE(find->findChild<QLineEdit *>(QStringLiteral("FindField"))->accessibleName(), QStringLiteral("查找内容"));
    // Many results: the list stops and says how many more there are.
    QCOMPARE(find->Results().size(), Finder::MaxResults + 1);
    const FindResult &more = find->Results().last();
    QCOMPARE(int(more.kind), int(FindResult::More));
    QVERIFY(more.more > 0);
    QCOMPARE(list->model()->index(Finder::MaxResults, 0).data().toString(),
             QStringLiteral("还有 %1 条结果").arg(more.more));

    // A row's accessible text is its name and category.
    Type(QStringLiteral("xcht"));
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
    QVERIFY(view && view->childCount() >= 1);
    QAccessibleInterface *row = view->child(0);
    QVERIFY(row);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("小柴胡汤　和解之剂"));

    // Up and Down move through the rows, skipping none that can be chosen.
    // The first is chosen, and the list's state said in the field, once the
    // typing pauses; not at every keystroke.
    Type(QStringLiteral("柴胡"));
    QWidget *field = QApplication::focusWidget();
    QTRY_COMPARE(list->currentIndex().row(), 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ 条结果，第一条：小柴胡汤　和解之剂$")).match(find->Announced()).hasMatch(),
             qPrintable(find->Announced()));
    QCOMPARE(field->accessibleDescription(), find->Announced());
    const QString before = find->Announced();
    QTest::keyClicks(field, QStringLiteral("zq"));
    QCOMPARE(find->Announced(), before);
    QTRY_COMPARE(find->Announced(), QStringLiteral("找不到"));
    Type(QStringLiteral("柴胡"));
    QTRY_COMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), 0);

    // A click on a row goes there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(!find->isVisible());
    QCOMPARE(Form1->Memo2->textCursor().selectedText(), QStringLiteral("大柴胡汤"));

    // The text boxes' context menus offer the find.
    for (QPlainTextEdit *edit : {Form1->Memo1, Form1->Memo2}) {
        find->close();
        Form1->PageControl1->setCurrentWidget(edit == Form1->Memo1 ? Form1->TabSheet1 : Form1->TabSheet2);
        QVERIFY(ChooseFromContextMenu(edit->viewport(), QContextMenuEvent::Mouse, QStringLiteral("查找…"),
                                      QPoint(20, 20)));
        QVERIFY(find->isVisible());
    }
}

void TestFind::pinyinInContext()
{
    FindWindow *find = Open();
    const auto indexOf = [find](const QString &name) {
        const QList<FindResult> &results = find->Results();
        for (qsizetype i = 0; i < results.size(); ++i)
            if (results[i].kind != FindResult::Line && results[i].name == name)
                return int(i);
        return -1;
    };
    // Names read the way they are read rank above a name matched only
    // through another reading of a character (百 as mò); the characters the
    // pinyin matched are marked.
    Type(QStringLiteral("mh"));
    QVERIFY(indexOf(QStringLiteral("麻黄汤")) >= 0);
    QVERIFY(indexOf(QStringLiteral("麻黄汤")) < indexOf(QStringLiteral("百合固金汤")));
    const FindResult &baihe = find->Results()[indexOf(QStringLiteral("百合固金汤"))];
    QCOMPARE(baihe.name.mid(baihe.mark, baihe.markLength), QStringLiteral("百合"));
    Type(QStringLiteral("chaihu"));
    const FindResult &chaihu = find->Results()[indexOf(QStringLiteral("小柴胡汤"))];
    QCOMPARE(chaihu.name.mid(chaihu.mark, chaihu.markLength), QStringLiteral("柴胡"));
    auto *list = find->findChild<QListView *>();
    QCOMPARE(list->model()->index(indexOf(QStringLiteral("小柴胡汤")), 0).data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("拼音对应：柴胡"));

    // Full pinyin finds the lines whose words read that way, after the
    // names, each with its word marked; every line of the text with 甘草,
    // and, as 甘草 does, those that name it otherwise (草, said so).
    Type(QStringLiteral("gancao"));
    QStringList lines;
    bool afterNames = true, sawLine = false;
    for (const FindResult &result : find->Results()) {
        if (result.kind == FindResult::Line) {
            sawLine = true;
            if (result.herb.isEmpty()) {
                QCOMPARE(result.line.mid(result.mark, result.markLength), QStringLiteral("甘草"));
                lines << result.line;
            } else {
                QVERIFY2(result.herb.contains(QStringLiteral("甘草")), qPrintable(result.herb));
            }
        } else if (sawLine && result.kind != FindResult::More) {
            afterNames = false;
        }
    }
    QVERIFY(afterNames);
    const TextIndex::Index index = TextIndex::Read(Form1->Memo2->toPlainText());
    QStringList expected;
    for (const TextIndex::Line &line : index.lines) {
        const QString text = Form1->Memo2->toPlainText().mid(line.start, line.length);
        if (text.contains(QStringLiteral("甘草")) && line.kind != TextIndex::LineKind::Title
            && line.kind != TextIndex::LineKind::Heading)
            expected << text;
    }
    QVERIFY(expected.size() > 20);
    QCOMPARE(lines, expected);
    // Highlighted in the text as the characters typed are.
    QCOMPARE(Form1->Memo2->extraSelections().size(), find->Search().Occurrences(QStringLiteral("gancao")).size());

    // 黄柏 reads huáng bò: found by that, not by bǎi.
    const auto marked = [find] {
        QStringList words;
        for (const FindResult &result : find->Results())
            if (result.kind == FindResult::Line)
                words << result.line.mid(result.mark, result.markLength);
        return words;
    };
    Type(QStringLiteral("huangbo"));
    QVERIFY(marked().contains(QStringLiteral("黄柏")));
    QVERIFY(marked().size() >= 5);
    Type(QStringLiteral("huangbai"));
    QVERIFY(!marked().contains(QStringLiteral("黄柏")));
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
