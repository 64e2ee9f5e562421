// What is in each formula where the reader meets it: the window that follows
// the full text's caret, the practice window once a verse is shown, and the
// CSV export, through the real widgets.
#include "Composition.h"
#include "ComparisonTray.h"
#include "ComparisonWindow.h"
#include "FindWindow.h"
#include "CompositionWindow.h"
#include "HerbIndexWindow.h"
#include "Harness.h"
#include "ReaderTools.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

void CaretOn(const QString &text, int offset = 0)
{
    QTextCursor cursor = Form1->Memo2->textCursor();
    cursor.setPosition(int(Form1->Memo2->toPlainText().indexOf(text)) + offset);
    Form1->Memo2->setTextCursor(cursor);
}

// Runs `action`, answering the export's dialogs as a user would: of the whole
// text or the category, in which form (the object name of its choice), with
// readings or not; then the file dialog with `path`, noting the name it
// offered. The message shown at the end, if any, is returned.
QString AnsweringExport(const std::function<void()> &action, const QString &form, bool whole, bool pinyin,
                        const QString &path = {}, QString *offered = nullptr)
{
    QString said;
    QTimer dialogs;
    dialogs.setInterval(5);
    QObject::connect(&dialogs, &QTimer::timeout, &dialogs, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            if (offered)
                *offered = QFileInfo(files->selectedFiles().value(0)).fileName();
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            said = box->text();
            box->accept();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->findChild<QRadioButton *>(whole ? QStringLiteral("SheetWhole") : QStringLiteral("SheetCategory"))
                ->setChecked(true);
            dialog->findChild<QRadioButton *>(form)->setChecked(true);
            dialog->findChild<QCheckBox *>(QStringLiteral("SheetPinyin"))->setChecked(pinyin);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    dialogs.start();
    action();
    return said;
}

} // namespace

class TestCompositionUi : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        reader_ = std::make_unique<Reader>();
        Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() { reader_.reset(); }

    void windowFollowsTheCaret()
    {
        CaretOn(QStringLiteral("除却半夏名异功"));
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier);
        auto *window = Form1->findChild<CompositionWindow *>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("组成：四君子汤"));
        QCOMPARE(window->Shown(), QStringLiteral("四君子汤 · 补益之剂\n"
                                                 "组成：人参、白术、茯苓、炙甘草\n"
                                                 "六君子汤：四君子汤加半夏、陈皮（人参、白术、茯苓、炙甘草、半夏、陈皮；用法：生姜、大枣）\n"
                                                 "异功散：六君子汤去半夏（人参、白术、茯苓、炙甘草、陈皮；用法：生姜、大枣）\n"
                                                 "香砂六君子汤：六君子汤加木香、砂仁（人参、白术、茯苓、炙甘草、半夏、陈皮、木香、砂仁；用法：生姜）"));
        // Said whole to a screen reader as it opens.
        QVERIFY(window->Announced().startsWith(QStringLiteral("组成：人参、白术、茯苓、炙甘草。六君子汤：")));
        // The caret moves on: so does the window. A formula built on two.
        CaretOn(QStringLiteral("八珍合入四君子"));
        QCOMPARE(window->windowTitle(), QStringLiteral("组成：四物汤"));
        QVERIFY2(window->Shown().contains(
                     QStringLiteral("八珍汤：四物汤合四君子汤（熟地黄、白芍、当归、川芎、人参、白术、茯苓、炙甘草；用法：生姜、大枣）")),
                 qPrintable(window->Shown()));
        // Where textbooks differ: the source's writing beside the herb.
        CaretOn(QStringLiteral("金匮肾气治肾虚"));
        QVERIFY2(window->Shown().contains(QStringLiteral("组成：熟地黄（原方干地黄）、山药、山茱萸、牡丹皮、茯苓、泽泻、附子、"
                                                         "肉桂（原方桂枝）")),
                 qPrintable(window->Shown()));
        // Herbs the verse does not name are said apart.
        CaretOn(QStringLiteral("保元补益总偏温"));
        QVERIFY2(window->Shown().contains(QStringLiteral("组成：肉桂、炙甘草、人参、黄芪；诗中未言：生姜")),
                 qPrintable(window->Shown()));
        // An edited verse: the book's composition, said to be the book's.
        CaretOn(QStringLiteral("保元补益总偏温"), 2);
        Form1->Memo2->textCursor().insertText(QStringLiteral("又"));
        QVERIFY(window->Shown().contains(QStringLiteral("原文已改动，组成按原书\n组成：肉桂")));
        // A formula the book does not have.
        CaretOn(QStringLiteral("保元补益总偏温"));
        Form1->Memo2->selectAll();
        Form1->Memo2->insertPlainText(QStringLiteral(">>>>>>一、补益之剂\n1．新方\n甲乙丙丁戊己庚　辛壬癸子丑寅卯\n"));
        QCOMPARE(window->Shown(), QStringLiteral("新方 · 补益之剂\n此方不在原书中，没有组成。"));
    }

    // Following the caret, the window never takes a screen reader's focus
    // from the text: within a formula nothing of it changes or is said; a
    // new formula is said once, as a notification, once the caret rests.
    void followingTheCaretKeepsTheText()
    {
        CaretOn(QStringLiteral("四君子汤中和义"));
        Form1->Memo2->setFocus();
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier);
        auto *window = Form1->findChild<CompositionWindow *>();
        QVERIFY(window && window->isVisible());
        // (The offscreen platform activates a window shown without activation.)
        QTest::qWait(100);
        QApplication::setActiveWindow(Form1);
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Memo2);
        auto *body = window->findChild<QListWidget *>(QStringLiteral("CompositionBody"));
        HeardEvents heard;
        const QListWidgetItem *row = body->item(0);
        const auto down = [](int lines) {
            for (int k = 0; k < lines; ++k)
                QTest::keyClick(Form1->Memo2, Qt::Key_Down);
        };
        down(2); // the verse's last line
        QTest::qWait(600);
        QCOMPARE(body->item(0), row); // not made again
        QVERIFY(heard.Notifications().isEmpty());
        down(1); // 2．升阳益胃汤
        QCOMPARE(window->windowTitle(), QStringLiteral("组成：升阳益胃汤"));
        QVERIFY(heard.Notifications().isEmpty()); // not before the line is heard
        QTRY_COMPARE(heard.Notifications().size(), 1);
        QVERIFY2(heard.Notifications().first().startsWith(QStringLiteral("升阳益胃汤。组成：人参、白术、黄芪")),
                 qPrintable(heard.Notifications().first()));
        down(2);
        // Passing a formula on the way: only the one the caret rests in.
        down(4); // 3．黄芪鳖甲散, its verse, 4．秦艽鳖甲散
        QTRY_COMPARE(heard.Notifications().size(), 2);
        QVERIFY2(heard.Notifications().last().startsWith(QStringLiteral("秦艽鳖甲散。组成：")),
                 qPrintable(heard.Notifications().last()));
        QTest::qWait(600);
        QCOMPARE(heard.Notifications().size(), 2);
        QVERIFY(heard.FocusesIn(window).isEmpty());
        QCOMPARE(QApplication::focusWidget(), Form1->Memo2);
        // Entered, its rows are heard as the focus reaches them, not again
        // as notifications; closed and opened again, nothing old is said.
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier);
        QApplication::setActiveWindow(window);
        QTRY_COMPARE(QApplication::focusWidget(), body);
        heard.Clear();
        QTest::keyClick(body, Qt::Key_Down);
        QTest::qWait(100);
        QVERIFY(heard.Notifications().isEmpty());
        window->close();
        heard.Clear();
        QApplication::setActiveWindow(Form1);
        Form1->Memo2->setFocus();
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier);
        QTest::qWait(600);
        QCOMPARE(heard.Notifications().size(), 1); // what it shows, as it opens
        QVERIFY2(heard.Notifications().first().startsWith(QStringLiteral("组成：秦艽")),
                 qPrintable(heard.Notifications().first()));
    }

    void practiceShowsItOnceTheVerseIs()
    {
        CaretOn(QStringLiteral("小柴胡汤和解供"));
        QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
        auto *practice = Form1->findChild<PracticeWindow *>();
        QVERIFY(practice && practice->isVisible());
        QApplication::setActiveWindow(practice);
        auto *composition = practice->findChild<QLabel *>(QStringLiteral("PracticeComposition"));
        QVERIFY(!composition->isVisible()); // not while the verse is hidden
        QTest::keyClick(practice, Qt::Key_I, Qt::ControlModifier); // unless asked for
        QVERIFY(composition->isVisible());
        QCOMPARE(composition->text(), QStringLiteral("组成：柴胡、半夏、人参、炙甘草、黄芩、生姜、大枣"));
        QCOMPARE(practice->Announced(), composition->text());
        QTest::keyClick(practice, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(!composition->isVisible());
        practice->RevealAll(true);
        QVERIFY(composition->isVisible());
        practice->Step(1); // the next formula, hidden again
        QVERIFY(!composition->isVisible());
    }

    void exportReadsBack()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("组成表.csv"));
        auto *tools = Form1->findChild<ReaderTools *>();
        AnsweringExport([&] { tools->ExportComposition(path); }, QStringLiteral("SheetCompositionCsv"), true, true);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList rows = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(rows.first(), QStringLiteral("category,section,number,formula,kind,base,herb,written,line,column,in_verse"));
        QVERIFY(rows.contains(QStringLiteral("补益之剂,正文,1,四君子汤,main,,白术,术,3,10,1")));
        QVERIFY(rows.contains(QStringLiteral("补益之剂,正文,1,六君子汤,derived,四君子汤,陈皮,陈,4,4,1")));
        QVERIFY(rows.contains(QStringLiteral("补益之剂,增辑,3,保元汤,main,,生姜,,,,0")));
        // A formula's herbs only in its own verse: 八珍汤's 四君 in 四物汤's, a herb not named there in none.
        QVERIFY(rows.contains(QStringLiteral("理血之剂,正文,1,八珍汤,derived,四物汤,人参,四君子,379,5,1")));
        QVERIFY(rows.contains(QStringLiteral("表里之剂,正文,1,桂枝加大黄汤,derived,桂枝汤,白芍,,,,0")));
        QCOMPARE(rows.size() - 1, int(Composition::Csv(Composition::BuiltIn()).count(QStringLiteral("\r\n"))) - 1);
        // Where it cannot be written, it says so and leaves nothing.
        const QString said = AnsweringExport(
            [&] { tools->ExportComposition(folder.filePath(QStringLiteral("no/such/组成表.csv"))); },
            QStringLiteral("SheetCompositionCsv"), true, true);
        QVERIFY2(said.contains(QStringLiteral("无法写入")), qPrintable(said));
    }

    // 导出组成表… as pages to read, a sheet to write the herbs on, or the
    // table, of the category at the caret or the whole text; the file named
    // for what it holds.
    void exportForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("pinyin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("has");
        QTest::addColumn<QStringList>("hasNot");
        QTest::newRow("组成表 of a category") << QStringLiteral("SheetCompositionPages") << false << true
                                           << QStringLiteral("组成表-补益之剂-注音.html")
                                           << QStringList{QStringLiteral("<div class=\"h\">组成：人参、白术、茯苓、炙甘草</div>"),
                                                          QStringLiteral("<div class=\"v\">四君子汤中和义　参术茯苓甘草比</div>"),
                                                          QStringLiteral("<rt>"), QStringLiteral("补益之剂")}
                                           << QStringList{QStringLiteral("发表之剂"), QStringLiteral("class=\"box\"")};
        QTest::newRow("组成默写纸 of the whole text") << QStringLiteral("SheetCompositionSheet") << true << false
                                                 << QStringLiteral("组成默写纸-全书.html")
                                                 << QStringList{QStringLiteral("<div class=\"rule\">六君子汤："),
                                                                QStringLiteral("发表之剂"), QStringLiteral("姓名")}
                                                 << QStringList{QStringLiteral("人参、白术"), QStringLiteral("四君子汤中和义"),
                                                                QStringLiteral("<rt>")};
        QTest::newRow("CSV of a category") << QStringLiteral("SheetCompositionCsv") << false << true
                                           << QStringLiteral("组成表-补益之剂.csv")
                                           << QStringList{QStringLiteral("补益之剂,正文,1,四君子汤,main,,白术,术,3,10,1")}
                                           << QStringList{QStringLiteral("发表之剂")};
    }
    void exportForms()
    {
        QFETCH(QString, form);
        QFETCH(bool, whole);
        QFETCH(bool, pinyin);
        QFETCH(QString, name);
        QFETCH(QStringList, has);
        QFETCH(QStringList, hasNot);
        CaretOn(QStringLiteral("除却半夏名异功"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out"));
        QString offered;
        auto *tools = Form1->findChild<ReaderTools *>();
        const QString said = AnsweringExport([&] { tools->ExportComposition(); }, form, whole, pinyin, path, &offered);
        QCOMPARE(offered, name);
        QVERIFY2(said.startsWith(QStringLiteral("已写入")), qPrintable(said));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        for (const QString &text : std::as_const(has))
            QVERIFY2(written.contains(text), qPrintable(text));
        for (const QString &text : std::as_const(hasNot))
            QVERIFY2(!written.contains(text), qPrintable(text));
    }

    // The filter: the herb named exactly first, in any script.
    void herbIndex_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("most");
        QTest::newRow("characters") << "白术" << "白术 bái zhú" << 3;
        QTest::newRow("traditional") << "白朮" << "白术 bái zhú" << 3;
        QTest::newRow("pinyin") << "baizhu" << "白术 bái zhú" << 3;
        QTest::newRow("pinyin with tones and a space") << "bái zhú" << "白术 bái zhú" << 3;
        QTest::newRow("pinyin with tones' digits") << "bai2 zhu2" << "白术 bái zhú" << 3;
        QTest::newRow("initials") << "bzh" << "白芷 bái zhǐ" << 3; // 白术 too, whole, in the list's order
        QTest::newRow("a shorthand's character") << "芪" << "黄芪 huáng qí" << 3;
        QTest::newRow("the name before names holding it") << "茯苓" << "茯苓 fú líng" << 9;
        QTest::newRow("so by pinyin") << "fuling" << "茯苓 fú líng" << 9;
        QTest::newRow("another name") << "山萸肉" << "山茱萸 shān zhū yú" << 3;
        QTest::newRow("another name in pinyin") << "huaishanyao" << "山药 shān yào" << 3;
    }

    void herbIndex()
    {
        QFETCH(QString, filter);
        QFETCH(QString, first);
        QFETCH(int, most);
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        QVERIFY(index && index->isVisible());
        index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"))->setText(filter);
        const QStringList shown = index->HerbsShown();
        QVERIFY2(!shown.isEmpty() && shown.first().startsWith(first + QStringLiteral(" · ")), qPrintable(shown.join(u',')));
        QVERIFY2(shown.size() <= most, qPrintable(shown.join(u',')));
    }

    // By keyboard alone: a herb checked stays on top while the filter
    // finds another, and Down and Space act on the one found, which is the
    // row shown as current.
    void herbIndexByKeyboard()
    {
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        QApplication::setActiveWindow(index);
        auto *filter = index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"));
        auto *herbs = index->findChild<QListWidget *>(QStringLiteral("HerbList"));
        QCOMPARE(QApplication::focusWidget(), filter);
        const auto checked = [herbs] {
            QStringList names;
            for (int row = 0; row < herbs->count(); ++row)
                if (herbs->item(row)->checkState() == Qt::Checked)
                    names << herbs->item(row)->text().section(u' ', 0, 0);
            return names;
        };
        for (const QString &typed : {QStringLiteral("chaihu"), QStringLiteral("huangqin")}) {
            filter->setFocus();
            filter->selectAll();
            QTest::keyClicks(filter, typed);
            QTest::keyClick(filter, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), herbs);
            QVERIFY(herbs->currentItem()->isSelected()); // seen as current
            QTest::keyClick(herbs, Qt::Key_Space);
        }
        QCOMPARE(checked(), (QStringList{"柴胡", "黄芩"}));
        QVERIFY2(index->Summary().startsWith(QStringLiteral("柴胡 + 黄芩：")), qPrintable(index->Summary()));
        // Space again takes back the one the keys are on, not the other.
        QTest::keyClick(herbs, Qt::Key_Space);
        QCOMPARE(checked(), QStringList{"柴胡"});
    }

    // 类方比较 disabled until two formulas are chosen: greyed, as in the
    // other windows, not drawn as the enabled button.
    void compareGreyedUntilReady()
    {
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        auto *compare = index->findChild<QPushButton *>(QStringLiteral("HerbCompare"));
        QVERIFY(!compare->isEnabled());
        const QImage disabled = compare->grab().toImage();
        index->Tray()->Toggle(QStringLiteral("补益之剂/四君子汤"));
        index->Tray()->Toggle(QStringLiteral("祛寒之剂/理中汤"));
        QVERIFY(compare->isEnabled());
        const QImage enabled = compare->grab().toImage();
        // The face inside the frame, beside the text.
        const QPoint face(compare->width() / 8, compare->height() / 2);
        QVERIFY2(disabled.pixelColor(face) != enabled.pixelColor(face),
                 qPrintable(disabled.pixelColor(face).name() + u' ' + enabled.pixelColor(face).name()));
    }

    // Heard where the user is: typing in the filter keeps the screen reader
    // there and says what it found once the typing pauses; a row is heard
    // once, as the focus reaches it; a formula chosen says so; Enter on one
    // says where it went and puts the keyboard in the text; opened again,
    // the window says nothing of the last visit.
    void herbIndexHeardOnce()
    {
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        QApplication::setActiveWindow(index);
        auto *filter = index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"));
        auto *herbs = index->findChild<QListWidget *>(QStringLiteral("HerbList"));
        auto *formulas = index->findChild<QListWidget *>(QStringLiteral("HerbFormulas"));
        QTRY_COMPARE(QApplication::focusWidget(), filter);
        HeardEvents heard;
        QTest::keyClicks(filter, QStringLiteral("huangqin"));
        QVERIFY(heard.FocusesIn(index).isEmpty());
        QVERIFY(heard.Notifications().isEmpty()); // not at every key
        QTRY_COMPARE(heard.Notifications(), QStringList{QStringLiteral("%1 味").arg(herbs->count())});

        heard.Clear();
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), herbs);
        QTest::keyClick(herbs, Qt::Key_Down);
        QTest::qWait(100);
        QVERIFY(heard.Notifications().isEmpty());

        // Checked, then a filter that finds none: 找不到, and the herb kept
        // on top is not taken for what it found.
        QTest::keyClick(herbs, Qt::Key_Up);
        QTest::keyClick(herbs, Qt::Key_Space);
        QVERIFY2(index->Announced().startsWith(QStringLiteral("已勾选 黄芩")), qPrintable(index->Announced()));
        filter->setFocus();
        heard.Clear();
        QTest::keyClicks(filter, QStringLiteral("xyzq"));
        QTRY_COMPARE(heard.Notifications(), QStringList{QStringLiteral("找不到")});
        QCOMPARE(index->HerbsShown().size(), 1);
        QCOMPARE(herbs->currentRow(), -1);
        QVERIFY(heard.FocusesIn(index).isEmpty());

        // A formula chosen, with how many are.
        QTest::keyClick(filter, Qt::Key_Down);
        QTest::keyClick(herbs, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), formulas);
        const QString name = formulas->currentItem()->text().section(QStringLiteral(" · "), 0, 0);
        QTest::keyClick(formulas, Qt::Key_Space);
        QCOMPARE(index->Announced(), QStringLiteral("已选 %1（1 方）").arg(name));

        // Enter: the text has the keyboard, the index stays open behind.
        heard.Clear();
        QTest::keyClick(formulas, Qt::Key_Return);
        QTRY_COMPARE(QApplication::activeWindow(), Form1);
        QCOMPARE(QApplication::focusWidget(), Form1->Memo2);
        QVERIFY(index->isVisible());
        QTRY_COMPARE(heard.Notifications().size(), 1);
        const QTextCursor caret = Form1->Memo2->textCursor();
        QVERIFY2(QRegularExpression(QStringLiteral("^%1 第\\d句：.*%2").arg(name, caret.selectedText()))
                     .match(heard.Notifications().first())
                     .hasMatch(),
                 qPrintable(heard.Notifications().first()));

        index->close();
        heard.Clear();
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(index->isVisible());
        QTest::qWait(500);
        QVERIFY2(heard.Notifications().isEmpty(), qPrintable(heard.Notifications().join(u'|')));
    }

    // A herb's processed forms count under it; the form itself asks for itself.
    void processedForms()
    {
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        auto *filter = index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"));
        auto *herbs = index->findChild<QListWidget *>(QStringLiteral("HerbList"));
        const auto check = [&](const QString &name) {
            filter->setText(name);
            QList<QListWidgetItem *> found = herbs->findItems(name + u' ', Qt::MatchStartsWith);
            QVERIFY2(!found.isEmpty(), qPrintable(index->HerbsShown().join(u',')));
            found.first()->setCheckState(found.first()->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        };
        check(QStringLiteral("甘草"));
        QVERIFY2(herbs->item(0)->text().contains(QStringLiteral(" · 连炙甘草 ")), qPrintable(herbs->item(0)->text()));
        check(QStringLiteral("人参"));
        QVERIFY2(index->Summary().startsWith(QStringLiteral("甘草（连炙甘草） + 人参：")), qPrintable(index->Summary()));
        QStringList shown = index->FormulasShown();
        QVERIFY2(shown.contains(QStringLiteral("四君子汤 · 补益之剂 · 炙甘草")), qPrintable(shown.join(u',')));
        QVERIFY(shown.contains(QStringLiteral("人参败毒散 · 发表之剂"))); // raw 甘草
        check(QStringLiteral("甘草"));
        check(QStringLiteral("炙甘草"));
        QVERIFY2(index->Summary().startsWith(QStringLiteral("人参 + 炙甘草：")), qPrintable(index->Summary()));
        shown = index->FormulasShown();
        QVERIFY(shown.contains(QStringLiteral("四君子汤 · 补益之剂")));
        QVERIFY(!shown.contains(QStringLiteral("人参败毒散 · 发表之剂")));
        // Enter on a formula with the form goes to the verse's characters for it.
        check(QStringLiteral("炙甘草"));
        check(QStringLiteral("人参"));
        check(QStringLiteral("甘草"));
        auto *formulas = index->findChild<QListWidget *>(QStringLiteral("HerbFormulas"));
        const QList<QListWidgetItem *> sijunzi = formulas->findItems(QStringLiteral("四君子汤 · "), Qt::MatchStartsWith);
        QCOMPARE(sijunzi.size(), 1);
        formulas->setCurrentItem(sijunzi.first());
        QTest::keyClick(formulas, Qt::Key_Return);
        const QTextCursor caret = Form1->Memo2->textCursor();
        QCOMPARE(caret.selectedText(), QStringLiteral("甘草"));
        QCOMPARE(Form1->Memo2->toPlainText().mid(caret.selectionStart() - 4, 7), QStringLiteral("参术茯苓甘草比"));
    }

    void herbsTogetherThenTheVerse()
    {
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        auto *filter = index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"));
        auto *herbs = index->findChild<QListWidget *>(QStringLiteral("HerbList"));
        for (const QString &name : {QStringLiteral("柴胡"), QStringLiteral("黄芩")}) {
            filter->setText(name);
            const QList<QListWidgetItem *> found = herbs->findItems(name + u' ', Qt::MatchStartsWith);
            QVERIFY2(found.size() == 1, qPrintable(index->HerbsShown().join(u',')));
            found.first()->setCheckState(Qt::Checked);
        }
        QVERIFY2(index->Summary().startsWith(QStringLiteral("柴胡 + 黄芩：")), qPrintable(index->Summary()));
        const QStringList both = index->FormulasShown();
        QVERIFY(both.contains(QStringLiteral("小柴胡汤 · 和解之剂")));
        QVERIFY(both.contains(QStringLiteral("大柴胡汤 · 表里之剂")));
        QVERIFY(!both.join(u',').contains(QStringLiteral("四逆散"))); // 柴胡 without 黄芩

        // One herb, Enter on a formula: its verse's characters for the herb,
        // selected in the full text; Ctrl+Enter: that formula to practise.
        for (QListWidgetItem *item : herbs->findItems(QString(), Qt::MatchContains))
            item->setCheckState(Qt::Unchecked);
        filter->setText(QStringLiteral("白术"));
        auto *formulas = index->findChild<QListWidget *>(QStringLiteral("HerbFormulas"));
        QCOMPARE(formulas->item(0)->text(), QStringLiteral("四君子汤 · 补益之剂"));
        formulas->setCurrentRow(0);
        QTest::keyClick(formulas, Qt::Key_Return);
        QCOMPARE(Form1->Memo2->textCursor().selectedText(), QStringLiteral("术"));
        const int at = Form1->Memo2->textCursor().selectionStart();
        QCOMPARE(Form1->Memo2->toPlainText().mid(at - 1, 4), QStringLiteral("参术茯苓"));
        QTest::keyClick(formulas, Qt::Key_Return, Qt::ControlModifier);
        auto *practice = Form1->findChild<PracticeWindow *>();
        QVERIFY(practice && practice->isVisible());
        QCOMPARE(practice->Name(), QStringLiteral("四君子汤"));
        // A 附方 (异功散, in 四君子汤's verse): its own 组成, not its base's verse.
        QListWidgetItem *derived = formulas->findItems(QStringLiteral("异功散 · "), Qt::MatchStartsWith).value(0);
        QVERIFY(derived);
        formulas->setCurrentItem(derived);
        QTest::keyClick(formulas, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(practice->Name(), QStringLiteral("异功散"));
        QCOMPARE(practice->windowTitle(), QStringLiteral("背诵 · 组成：异功散"));

        // Formulas checked: side by side, the shared herbs first.
        const QStringList wanted = {QStringLiteral("四君子汤"), QStringLiteral("六君子汤"), QStringLiteral("异功散")};
        for (int row = 0; row < formulas->count(); ++row)
            if (wanted.contains(formulas->item(row)->text().section(QStringLiteral(" · "), 0, 0)))
                formulas->item(row)->setCheckState(Qt::Checked);
        auto *compare = index->findChild<QPushButton *>(QStringLiteral("HerbCompare"));
        QVERIFY(compare->isEnabled());
        compare->click();
        auto *side = Form1->findChild<ComparisonWindow *>();
        QVERIFY(side && side->isVisible());
        QTableWidget *table = side->Table();
        QCOMPARE(table->columnCount(), 3);
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << (table->item(row, column)->text().isEmpty() ? QStringLiteral("—") : QStringLiteral("有"));
            rows << table->item(row, 0)->text() + table->item(row, 1)->text() + u':' + cells.join(QString());
        }
        QCOMPARE(rows, (QStringList{"人参人参:有有有", "白术白术:有有有", "茯苓茯苓:有有有", "炙甘草炙甘草:有有有",
                                    "半夏:—有—", "陈皮:—有有", "生姜:—有有", "大枣:—有有"}));
        QCOMPARE(table->item(4, 0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("四君子汤无半夏"));
    }

    // From the find's results: Ctrl+B chooses a formula's row, Ctrl+Shift+B
    // puts the chosen side by side.
    void compareFromTheFind()
    {
        QTest::keyClick(Form1, Qt::Key_F, Qt::ControlModifier);
        auto *find = Form1->findChild<FindWindow *>();
        QApplication::setActiveWindow(find);
        auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
        for (const QString &name : {QStringLiteral("麻黄汤"), QStringLiteral("桂枝汤")}) {
            field->setText(name);
            QTest::keyClick(field, Qt::Key_Down); // settled: the first row
            QTest::keyClick(field, Qt::Key_Up);
            QCOMPARE(find->Results().first().name, name);
            QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
        }
        QCOMPARE(find->Announced(), QStringLiteral("已选 桂枝汤（2 方），Ctrl+Shift+B 比较"));
        QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        auto *side = Form1->findChild<ComparisonWindow *>();
        QVERIFY(side && side->isVisible());
        QCOMPARE(side->windowTitle(), QStringLiteral("类方比较：麻黄汤 / 桂枝汤"));
        QCOMPARE(side->Table()->item(0, 0)->text(), QStringLiteral("桂枝")); // shared, first
        // Where the shared ones are is said in words, not by their colour alone.
        const QString heading = side->findChild<QLabel *>(QStringLiteral("ComparisonTitle"))->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^麻黄汤 / 桂枝汤：各方共有 (\\d+) 味，列在前 \\1 行（浅绿底）；其后 \\d+ 味只是部分方剂有$"))
                     .match(heading)
                     .hasMatch(),
                 qPrintable(heading));
        QCOMPARE(side->Table()->item(1, 1)->text(), QStringLiteral("炙甘草"));
    }

    // The formulas chosen for 类方比较 are one choice, kept while the lists
    // change, from the herb index, the find and the 组成 window alike; a
    // fifth is refused, and why is said.
    void choiceKeptAcrossWindows()
    {
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        auto *filter = index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"));
        auto *formulas = index->findChild<QListWidget *>(QStringLiteral("HerbFormulas"));
        const auto choose = [&](const QString &herb, const QString &formula) {
            filter->setText(herb);
            const QList<QListWidgetItem *> found = formulas->findItems(formula + QStringLiteral(" · "), Qt::MatchStartsWith);
            QVERIFY2(found.size() == 1, qPrintable(index->FormulasShown().join(u',')));
            found.first()->setCheckState(Qt::Checked);
        };
        choose(QStringLiteral("白术"), QStringLiteral("四君子汤"));
        choose(QStringLiteral("炮姜"), QStringLiteral("理中汤"));
        QCOMPARE(index->Tray()->Text(), QStringLiteral("已选：四君子汤、理中汤"));
        filter->setText(QStringLiteral("白术")); // back: still checked
        QCOMPARE(formulas->findItems(QStringLiteral("四君子汤 · "), Qt::MatchStartsWith).first()->checkState(), Qt::Checked);

        // The find adds one by Ctrl+B, the 组成 window another.
        QTest::keyClick(Form1, Qt::Key_F, Qt::ControlModifier);
        auto *find = Form1->findChild<FindWindow *>();
        QApplication::setActiveWindow(find);
        auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
        field->setText(QStringLiteral("麻黄汤"));
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Up);
        QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(find->findChild<ComparisonTray *>()->Text(), QStringLiteral("已选：四君子汤、理中汤、麻黄汤"));
        find->close();
        CaretOn(QStringLiteral("益以夏陈名六君"));
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier);
        auto *composition = Form1->findChild<CompositionWindow *>();
        auto *body = composition->findChild<QListWidget *>(QStringLiteral("CompositionBody"));
        body->setCurrentRow(1); // 六君子汤
        QTest::keyClick(body, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(index->Tray()->Text(), QStringLiteral("已选：四君子汤、理中汤、麻黄汤、六君子汤"));
        // A fifth: refused, and why.
        body->setCurrentRow(2); // 异功散
        QTest::keyClick(body, Qt::Key_B, Qt::ControlModifier);
        auto *tray = composition->findChild<ComparisonTray *>();
        QCOMPARE(tray->Text(), QStringLiteral("已选：四君子汤、理中汤、麻黄汤、六君子汤"));
        QCOMPARE(tray->NoteText(), QStringLiteral("类方比较最多四方，异功散未选入：已选四君子汤、理中汤、麻黄汤、六君子汤，请先移去一方"));
        QCOMPARE(composition->Announced(), tray->NoteText());
        // Ctrl+Enter on a row: that formula practised, a 附方 in its own drill.
        QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
        auto *practice = Form1->findChild<PracticeWindow *>();
        QVERIFY(practice && practice->isVisible());
        QCOMPARE(practice->windowTitle(), QStringLiteral("背诵 · 组成：异功散"));
        filter->setText(QStringLiteral("干姜")); // and from the index: left unchecked
        QListWidgetItem *fifth = formulas->findItems(QStringLiteral("四逆汤 · "), Qt::MatchStartsWith).value(0);
        QVERIFY(fifth);
        fifth->setCheckState(Qt::Checked);
        QCOMPARE(fifth->checkState(), Qt::Unchecked);
        QVERIFY(index->Tray()->NoteText().startsWith(QStringLiteral("类方比较最多四方，四逆汤未选入")));
        // Its ✕ takes one away, in every window.
        const QList<QToolButton *> chips = tray->Chips();
        QCOMPARE(chips.size(), 4);
        QCOMPARE(chips[1]->accessibleName(), QStringLiteral("移出类方比较：理中汤"));
        chips[1]->click();
        QCOMPARE(index->Tray()->Text(), QStringLiteral("已选：四君子汤、麻黄汤、六君子汤"));
        QVERIFY(tray->NoteText().isEmpty());
        QTest::keyClick(body, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        auto *side = Form1->findChild<ComparisonWindow *>();
        QVERIFY(side && side->isVisible());
        QCOMPARE(side->windowTitle(), QStringLiteral("类方比较：四君子汤 / 麻黄汤 / 六君子汤"));
    }

    // Any text in the filter: nothing stalls, nothing breaks.
    void filterTakesAnyText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("empty") << QString();
        QTest::newRow("a megabyte") << QString(1 << 20, u'参');
        QTest::newRow("control characters") << QStringLiteral("\x01\x02\t\n参\x7f");
        QTest::newRow("half a surrogate pair") << QString(QChar(0xd840)) + QStringLiteral("术");
        QTest::newRow("pinyin of nothing") << QStringLiteral("qqqqqqqqqqqq");
    }

    void filterTakesAnyText()
    {
        QFETCH(QString, filter);
        QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        auto *index = Form1->findChild<HerbIndexWindow *>();
        index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"))->setText(filter);
        QVERIFY(filter.isEmpty() ? index->HerbsShown().size() > 300 : index->HerbsShown().size() < 5);
        Form1->findChild<ReaderTools *>()->Compare({filter, filter}); // nothing to compare: said so
        QCOMPARE(Form1->findChild<ComparisonWindow *>()->Table()->columnCount(), 0);
    }

private:
    std::unique_ptr<Reader> reader_;
};

QTEST_MAIN(TestCompositionUi)
#include "tst_compositionui.moc"
