// The readings where the user meets them: the tooltip in both text boxes,
// the practice window's 拼音 toggle and the 注音版 export.
#include "Harness.h"
#include "ReaderTools.h"
#include "ReadingTips.h"
#include "Readings.h"
#include "TextIndex.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QRadioButton>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTemporaryDir>
#include <QToolTip>

namespace {

// Hovers over the character at `position` of `edit` (scrolled into view),
// `dx` pixels right of its middle, and returns what the tooltip then says.
QString HoverOver(QPlainTextEdit *edit, int position, int dx = 0)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    QTextCursor after = cursor;
    after.movePosition(QTextCursor::NextCharacter);
    const QRect left = edit->cursorRect(cursor), right = edit->cursorRect(after);
    const QPoint at((left.x() + right.x()) / 2 + dx, left.center().y());
    // A tip that is hidden fades out for a while, so what is to be shown is
    // asked of the box's tips, then checked to be what the tooltip shows.
    const QString tip = edit->findChild<ReadingTips *>()->TipAt(at);
    QHelpEvent event(QEvent::ToolTip, at, edit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit->viewport(), &event);
    if (!tip.isEmpty() && (!QToolTip::isVisible() || QToolTip::text() != tip))
        return QStringLiteral("(not shown)");
    return tip;
}

// The cells of each row of the tables in a line label's rich text.
QList<QStringList> Rows(const QString &html)
{
    QList<QStringList> rows;
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"));
    for (const auto &r : row.globalMatch(html)) {
        QStringList cells;
        for (const auto &c : cell.globalMatch(r.captured(1))) {
            QString text = c.captured(1);
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            cells << text.replace(QStringLiteral("&nbsp;"), QString());
        }
        rows << cells;
    }
    return rows;
}

} // namespace

class TestReadingsUi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { reader_.reset(); }
    void tooltipInBothBoxes();
    void herbsInTheTooltip();
    void practiceShowsReadings();
    void readingsStayAlignedPastTheBmp();
    void exportReadsBack();
    void exportWhereItCannotWrite();
    void recitationSheet_data();
    void recitationSheet();

private:
    PracticeWindow *OpenPinyinPractice();
    std::unique_ptr<Reader> reader_;
    QString text_; // the built-in text
};

void TestReadingsUi::init()
{
    reader_ = std::make_unique<Reader>();
    text_ = Form1->Memo2->toPlainText();
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void TestReadingsUi::tooltipInBothBoxes()
{
    // An abbreviation in a verse: the word, then the other readings.
    const int at = int(text_.indexOf(QStringLiteral("升葛参芪黄柏并")));
    QString tip = HoverOver(Form1->Memo2, at + 5);
    QCOMPARE(tip.section(u'\n', 0, 0), QStringLiteral("黄柏 huáng bò"));
    QVERIFY(tip.contains(QStringLiteral("柏 又读 bǎi、bó")));
    QCOMPARE(HoverOver(Form1->Memo2, at + 2).section(u'\n', 0, 0), QStringLiteral("参芪 shēn qí"));
    // The other readings include those this text itself has: 柏 is bò in
    // 黄柏, 差 chài in 治不差.
    const int baizi = int(text_.indexOf(QStringLiteral("柏子仁丸熟地黄")));
    QVERIFY(HoverOver(Form1->Memo2, baizi).contains(QRegularExpression(QStringLiteral("柏 又读 [^\n]*bò"))));
    const int cha = int(text_.indexOf(QStringLiteral("伤寒两感差堪慰")));
    QVERIFY(HoverOver(Form1->Memo2, cha + 4).contains(QRegularExpression(QStringLiteral("差 又读 [^\n]*chài"))));
    // The ideographic space and the space past a line's end have none.
    const int space = int(text_.indexOf(u'　'));
    QCOMPARE(HoverOver(Form1->Memo2, space), QString());
    const int lineEnd = int(text_.indexOf(u'\n', space));
    QCOMPARE(HoverOver(Form1->Memo2, lineEnd - 1, 200), QString());

    // The introduction's box.
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet1);
    QApplication::processEvents();
    const QString intro = Form1->Memo1->toPlainText();
    qsizetype han = 0;
    while (han < intro.size() && intro[han].script() != QChar::Script_Han)
        ++han;
    QVERIFY(han < intro.size());
    const QTextBlock block = Form1->Memo1->document()->findBlock(int(han));
    tip = HoverOver(Form1->Memo1, int(han));
    QCOMPARE(tip, Readings::Describe(block.text(), han - block.position()));
    QVERIFY(tip.contains(intro[han]));
}

PracticeWindow *TestReadingsUi::OpenPinyinPractice()
{
    Form1->Memo2->setFocus();
    QTextCursor cursor = Form1->Memo2->textCursor();
    cursor.setPosition(0);
    Form1->Memo2->setTextCursor(cursor);
    PracticeWindow *practice = OpenPracticeAtCaret();
    auto *toggle = practice->findChild<QPushButton *>(QStringLiteral("PracticePinyin"));
    // Its mnemonic turns it on at once, and the focus stays where it was.
    QWidget *focus = QApplication::focusWidget();
    if (!toggle->isChecked())
        QTest::keyClick(practice, Qt::Key_P, Qt::AltModifier);
    return toggle->isChecked() && QApplication::focusWidget() == focus ? practice : nullptr;
}

void TestReadingsUi::herbsInTheTooltip()
{
    // A herb's shorthand: its standard name and reading after the reading;
    // a formula's name in a verse: that formula's herbs, the name
    const int line = int(text_.indexOf(QStringLiteral("四君子汤中和义　参术茯苓甘草比")));
    QCOMPARE(HoverOver(Form1->Memo2, line + 9).section(u'\n', -1), QStringLiteral("术 → 白术 bái zhú"));
    const int six = int(text_.indexOf(QStringLiteral("益以夏陈名六君")));
    // read as one word, as the verse shortens it.
    QCOMPARE(HoverOver(Form1->Memo2, six + 5).section(u'\n', 0, 0),
             QStringLiteral("六君 liù jūn → 六君子汤：人参、白术、茯苓、炙甘草、半夏、陈皮；用法：生姜、大枣"));
    QCOMPARE(HoverOver(Form1->Memo2, six + 6).section(u'\n', 0, 0),
             QStringLiteral("六君 liù jūn → 六君子汤：人参、白术、茯苓、炙甘草、半夏、陈皮；用法：生姜、大枣"));
    QCOMPARE(HoverOver(Form1->Memo2, line).section(u'\n', 0, 0),
             QStringLiteral("四君子汤 sì jūn zǐ tāng：人参、白术、茯苓、炙甘草"));
    const int two = int(text_.indexOf(QStringLiteral("百合固金二地黄")));
    QCOMPARE(HoverOver(Form1->Memo2, two + 4).section(u'\n', -1),
             QStringLiteral("二地黄 → 生地黄 shēng dì huáng、熟地黄 shú dì huáng"));
    // 和 of 中和义 names nothing.
    QVERIFY(!HoverOver(Form1->Memo2, line + 5).contains(QStringLiteral("→")));

    // An edited verse shows no herbs; a formula after it, moved down a
    // line, shows them where they now stand.
    QTextCursor cursor(Form1->Memo2->document());
    cursor.setPosition(line + 8);
    cursor.insertText(QStringLiteral("人"));
    cursor.setPosition(0);
    cursor.insertText(QStringLiteral("一行\n"));
    QVERIFY(!HoverOver(Form1->Memo2, line + 3 + 10).contains(QStringLiteral("→")));
    const int moved = int(Form1->Memo2->toPlainText().indexOf(QStringLiteral("升阳益胃参术芪")));
    QCOMPARE(HoverOver(Form1->Memo2, moved + 5).section(u'\n', -1), QStringLiteral("术 → 白术 bái zhú"));
}

void TestReadingsUi::practiceShowsReadings()
{
    PracticeWindow *practice = OpenPinyinPractice();
    QVERIFY(practice);
    QCOMPARE(practice->Name(), QStringLiteral("四君子汤"));
    const auto line = [practice](int k) { return practice->findChild<QLabel *>(QStringLiteral("PracticeLine%1").arg(k)); };
    // Hidden: the readings above the masks, no character given away; the
    // halves either side of the ideographic space, each cell in its column.
    const QString first = QStringLiteral("四君子汤中和义　参术茯苓甘草比");
    QList<QStringList> rows = Rows(line(1)->text());
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].join(u' '), QStringLiteral("sì jūn zǐ tāng zhōng hé yì "));
    QCOMPARE(rows[1].join(QString()), QStringLiteral("□□□□□□□　"));
    QCOMPARE(rows[2].join(u' '), QStringLiteral("shēn zhú fú líng gān cǎo bǐ"));
    for (const QChar c : first)
        QVERIFY(c == u'　' || !line(1)->text().contains(c));
    QCOMPARE(line(1)->accessibleName(), QStringLiteral("第1句")); // a screen reader hears no hint

    // Revealed and typed with a mistake: the characters under their readings.
    practice->RevealNext();
    rows = Rows(line(1)->text());
    QCOMPARE(rows[1].join(QString()), QStringLiteral("四君子汤中和义　"));
    auto *field = practice->findChild<QLineEdit *>(QStringLiteral("PracticeField"));
    field->setText(QStringLiteral("益以夏陈名六军　祛痰补气阳虚饵"));
    practice->CheckTyped();
    rows = Rows(line(2)->text());
    QCOMPARE(rows[0].join(u' '), QStringLiteral("yì yǐ xià chén míng liù jūn "));
    QCOMPARE(rows[1].value(6), QStringLiteral("君军")); // the expected character, the typed one after it

    // Laid out as the label lays it out: no reading reaches its neighbour's
    // (a gap of at least an "n" between them), and the characters stand at
    // even steps.
    const qreal n = QFontMetricsF(QFont(QStringLiteral("sans-serif"), 10)).horizontalAdvance(u'n');
    for (int k = 1; k <= 3; ++k) {
        QTextDocument document;
        document.setDefaultFont(line(k)->font());
        document.setHtml(line(k)->text());
        document.documentLayout()->documentSize(); // laid out
        QList<qreal> steps;
        for (QTextFrame *frame : document.rootFrame()->childFrames()) {
            auto *table = qobject_cast<QTextTable *>(frame);
            QVERIFY(table);
            qreal previousRight = 0, previousCentre = 0;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextBlock block = table->cellAt(0, column).firstCursorPosition().block();
                const QRectF box = document.documentLayout()->blockBoundingRect(block);
                QVERIFY(block.layout()->lineCount() > 0);
                const QTextLine line = block.layout()->lineAt(0);
                const qreal left = box.left() + line.x(), right = left + line.naturalTextWidth();
                const qreal centre = document.documentLayout()->blockBoundingRect(
                    table->cellAt(1, column).firstCursorPosition().block()).center().x();
                if (column > 0) {
                    QVERIFY2(block.text().trimmed().isEmpty() || left - previousRight >= n - 1,
                             qPrintable(QStringLiteral("line %1, cell %2: %3").arg(k).arg(column).arg(left - previousRight)));
                    steps.append(centre - previousCentre);
                }
                if (!block.text().trimmed().isEmpty())
                    previousRight = right;
                previousCentre = centre;
            }
        }
        QVERIFY(!steps.isEmpty());
        for (const qreal step : std::as_const(steps))
            QVERIFY2(qAbs(step - steps.first()) <= 1, qPrintable(QStringLiteral("line %1: steps of %2 and %3")
                                                                   .arg(k).arg(steps.first()).arg(step)));
    }

    // Off again at once: the line as before, the focus where it was.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(practice, Qt::Key_P, Qt::AltModifier);
    QVERIFY(!line(1)->text().contains(QStringLiteral("<table")));
    QCOMPARE(QApplication::focusWidget(), focus);

    // The verse, its masks and its readings zoom together, with the text
    // boxes' keys and steps.
    QTest::keyClick(practice, Qt::Key_P, Qt::AltModifier);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(practice, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(practice->ZoomPercent(), 200);
    QCOMPARE(line(3)->font().pixelSize(), 44);
    QVERIFY(line(3)->text().contains(QStringLiteral("font-size:20.0pt")));
    QVERIFY(line(3)->text().contains(QStringLiteral("□")));
    QTest::keyClick(practice, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(practice->ZoomPercent(), 175);
    QTest::keyClick(practice, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(practice->ZoomPercent(), 100);
    QCOMPARE(line(3)->font().pixelSize(), 22);
    QVERIFY(line(3)->text().contains(QStringLiteral("font-size:10.0pt")));
    practice->close();
}

void TestReadingsUi::readingsStayAlignedPastTheBmp()
{
    // An edited text: punctuation, a character outside the BMP, one with no
    // reading and Latin letters each keep a column of their own.
    const QString verse = QStringLiteral("人参，") + QString::fromUcs4(U"\U00020000") + QStringLiteral("术a　") +
                          QString::fromUcs4(U"\U0002A6D6") + QStringLiteral("甘草。");
    Form1->Memo2->setPlainText(QStringLiteral(">>>>>>一、补益之剂\n1．试方\n") + verse + u'\n');
    PracticeWindow *practice = OpenPinyinPractice();
    QVERIFY(practice);
    practice->RevealNext();
    const QList<QStringList> rows = Rows(practice->findChild<QLabel *>(QStringLiteral("PracticeLine1"))->text());
    QCOMPARE(rows.size(), 4);
    const QString outside = Readings::Syllable(Readings::Of(U'\U00020000').value(0));
    QVERIFY(!outside.isEmpty());
    QCOMPARE(rows[0], (QStringList{"rén", "shēn", "", outside, "zhú", "", ""}));
    QCOMPARE(rows[1], (QStringList{"人", "参", "，", QString::fromUcs4(U"\U00020000"), "术", "a", "　"}));
    QCOMPARE(rows[2], (QStringList{"", "gān", "cǎo", ""}));
    QCOMPARE(rows[3], (QStringList{QString::fromUcs4(U"\U0002A6D6"), "甘", "草", "。"}));
    practice->close();
}

void TestReadingsUi::exportReadsBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("注音版.html"));
    // Chosen from the full text's context menu, the file named in the dialog.
    QTimer dialogs;
    dialogs.setInterval(5);
    QString confirmed;
    connect(&dialogs, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            confirmed = box->text();
            box->accept();
        }
    });
    dialogs.start();
    QVERIFY(ChooseFromContextMenu(Form1->Memo2->viewport(), QContextMenuEvent::Mouse, QStringLiteral("导出注音版…")));
    dialogs.stop();
    // Said where it was written.
    QCOMPARE(confirmed, QStringLiteral("已写入 %1").arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("注音版.html")});
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(html.contains(QStringLiteral("size: A4")));
    // ü written ü; a reader without rubies shows 疟(nüè).
    QVERIFY(html.contains(QStringLiteral("<ruby>疟<rp>(</rp><rt>nüè</rt><rp>)</rp></ruby>")));

    // One ruby per character with a reading, in the text's order, each with
    // the engine's reading and one character.
    static const QRegularExpression ruby(QStringLiteral("<ruby>(.*?)<rp>\\(</rp><rt>(.*?)</rt><rp>\\)</rp></ruby>"));
    QStringList exported, expected;
    for (const auto &match : ruby.globalMatch(html))
        exported << match.captured(1) + u' ' + match.captured(2);
    for (const QString &line : text_.split(u'\n'))
        for (const Readings::Reading &reading : Readings::OfLine(line))
            if (reading.syllable >= 0)
                expected << line.mid(reading.start, reading.length) + u' ' + Readings::Syllable(reading.syllable);
    QCOMPARE(exported.size(), expected.size());
    QCOMPARE(exported, expected);
    QVERIFY(exported.size() > 10000);
    // Without the rubies' readings, the text as it stands, a line a block.
    QString plain = html.mid(html.indexOf(QStringLiteral("<body>")) + 6);
    // The title page, the contents and each page's head are the export's own.
    plain.remove(QRegularExpression(QStringLiteral("<header.*?</header>"), QRegularExpression::DotMatchesEverythingOption));
    plain.remove(u'\n');
    plain.remove(QRegularExpression(QStringLiteral("<rt>.*?</rt>|<rp>.*?</rp>")));
    plain.replace(QRegularExpression(QStringLiteral("</(p|h2|h3|h4)>")), QStringLiteral("\n"));
    plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    plain.replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    plain.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QCOMPARE(plain.trimmed(), text_.trimmed());
    // Headings and titles as headings; the pages laid out, the contents
    // giving each category and formula its page.
    const TextIndex::Index index = TextIndex::Read(text_);
    QCOMPARE(html.count(QStringLiteral("<h2")), index.categories.size());
    QCOMPARE(html.count(QStringLiteral("<h3>")), index.formulas.size());
    QVERIFY(html.count(QStringLiteral("<div class=\"page\">")) > 40);
    QCOMPARE(html.count(QStringLiteral(" data-page=")), index.categories.size() + index.formulas.size());
    QCOMPARE(html.count(QStringLiteral("<header class=\"pagehead\">")), html.count(QStringLiteral("<div class=\"page")));
    // Each formula, its title and its lines, in a block kept on one page.
    // 增辑 a sub-heading in the block of the formula after it, kept with it.
    const int added = int(text_.count(QStringLiteral("\n增辑\n")));
    QVERIFY(added > 10);
    QCOMPARE(html.count(QStringLiteral("<section>\n<h4>")), added);
    QCOMPARE(html.count(QStringLiteral("<section>\n<h3>")) + added, index.formulas.size());
    QCOMPARE(html.count(QStringLiteral("</section>")), index.formulas.size());
    QVERIFY(html.contains(QStringLiteral("section { break-inside: avoid; }")));
}

void TestReadingsUi::recitationSheet_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("pinyin");
    QTest::newRow("the whole text, with readings") << true << true;
    QTest::newRow("the category at the caret, without") << false << false;
}

void TestReadingsUi::recitationSheet()
{
    QFETCH(bool, whole);
    QFETCH(bool, pinyin);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("默写纸.html"));
    // The caret in 发表之剂; the dialog answered, then the file named.
    const TextIndex::Index index = TextIndex::Read(text_);
    const TextIndex::Category &category = index.categories[1];
    QTextCursor caret(Form1->Memo2->document());
    caret.setPosition(index.lines[index.formulas[category.firstFormula + 2].line].start);
    Form1->Memo2->setTextCursor(caret);
    QString offered, name;
    bool keyboardOnChosen = false;
    QTimer dialogs;
    dialogs.setInterval(5);
    connect(&dialogs, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->accept(); // where it was written
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            auto *one = dialog->findChild<QRadioButton *>(QStringLiteral("SheetCategory"));
            offered = one->text();
            keyboardOnChosen = dialog->focusWidget() == one; // the range chosen, not 全书
            (whole ? dialog->findChild<QRadioButton *>(QStringLiteral("SheetWhole")) : one)->setChecked(true);
            dialog->findChild<QCheckBox *>(QStringLiteral("SheetPinyin"))->setChecked(pinyin);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    dialogs.start();
    QVERIFY(ChooseFromContextMenu(Form1->Memo2->viewport(), QContextMenuEvent::Keyboard, QStringLiteral("导出默写纸…")));
    dialogs.stop();
    QCOMPARE(offered, QStringLiteral("本类：发表之剂(&C)"));
    QVERIFY(keyboardOnChosen);
    // The file named for what it holds.
    QCOMPARE(name, QStringLiteral("默写纸-%1%2.html").arg(whole ? QStringLiteral("全书") : QStringLiteral("发表之剂"),
                                                        pinyin ? QStringLiteral("-注音") : QString()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());

    // The formulas' names, as many as asked for, and none of the verse.
    const int formulas = whole ? int(index.formulas.size())
                               : int(std::count_if(index.formulas.cbegin(), index.formulas.cend(),
                                                   [](const TextIndex::Formula &f) { return f.category == 1; }));
    QCOMPARE(html.count(QStringLiteral("<h3>")), formulas);
    QCOMPARE(html.count(QStringLiteral("<h2")), whole ? index.categories.size() : 1);
    QString names = html;
    names.remove(QRegularExpression(QStringLiteral("<rt>.*?</rt>|<rp>.*?</rp>|<[^>]*>")));
    QVERIFY(names.contains(QStringLiteral("2．桂枝汤")));
    QCOMPARE(names.contains(QStringLiteral("四君子汤")), whole);
    static const QRegularExpression verse(QStringLiteral("<section>.*?</section>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral("<p>(.*?)</p>"));
    int boxes = 0;
    for (const auto &section : verse.globalMatch(html))
        for (const auto &match : line.globalMatch(section.captured())) {
            QString shown = match.captured(1);
            shown.remove(QRegularExpression(QStringLiteral("<rt>.*?</rt>|<rp>.*?</rp>|<[^>]*>|\\x{3000}")));
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            boxes += match.captured(1).count(QStringLiteral("class=\"box\""));
        }
    QVERIFY(boxes > formulas * 14);
    QCOMPARE(html.contains(QStringLiteral("<rt>")), pinyin);
}

void TestReadingsUi::exportWhereItCannotWrite()
{
    // A folder that is a file: no one can write under it, root included.
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = folder.filePath(QStringLiteral("file/注音版.html"));
    auto *tools = Form1->findChild<ReaderTools *>();
    const SeenBox seen = WatchModal([&] { tools->ExportReadings(path); });
    QVERIFY(seen.shown);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QVERIFY2(seen.text.startsWith(QStringLiteral("无法写入")) && seen.text.contains(QStringLiteral("注音版.html")),
             qPrintable(seen.text));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
}

QTEST_MAIN(TestReadingsUi)
#include "tst_readingsui.moc"
