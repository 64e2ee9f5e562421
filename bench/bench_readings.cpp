// Times the readings: the whole built-in text and one verse line read in
// context, the tooltip's look-up (also in a 1 MB line, and through the text
// box), the 注音版 and 默写纸 exports, the practice window's 拼音 toggle with a
// 1 MB verse line, and a pinyin query that reads the lines. Prints medians; the
// baseline is one pass over the text's characters (toUcs4).
#include "FindWindow.h"
#include "Measure.h"
#include "PracticeWindow.h"
#include "ReaderTools.h"
#include "ReadingTips.h"
#include "Readings.h"
#include "ReadingsExport.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    ShowReader();
    QTextStream out(stdout);
    Figures(out);

    const QString text = Form1->Memo2->toPlainText();
    const QStringList lines = text.split(u'\n');
    const double first = Milliseconds([&] {
        for (const QString &line : lines)
            Readings::OfLine(line);
    });
    qsizetype characters = 0;
    const double baseline = MedianOf(50, [&] { characters += text.toUcs4().size(); });
    out << "one pass over the text's characters (baseline): " << baseline << " ms\n";
    out << "readings of the whole text, first time (pages of the table read in): " << first << " ms\n";
    const double whole = MedianOf(50, [&] {
        for (const QString &line : lines)
            Readings::OfLine(line);
    });
    out << "readings of the whole text (" << lines.size() << " lines): " << whole << " ms (" << whole / baseline
        << " x baseline)\n";

    const QString verse = QStringLiteral("四君子汤中和义　参术茯苓甘草比");
    const double line = MedianOf(50, [&] {
        for (int i = 0; i < 1000; ++i)
            Readings::OfLine(verse);
    });
    out << "readings of one verse line: " << line << " us\n"; // 1000 runs in ms = microseconds each

    const qsizetype at = text.indexOf(QStringLiteral("升葛参芪黄柏并")) + 5;
    const qsizetype lineStart = text.lastIndexOf(u'\n', at) + 1;
    const QString tipLine = text.mid(lineStart, text.indexOf(u'\n', at) - lineStart);
    const double tip = MedianOf(50, [&] {
        for (int i = 0; i < 1000; ++i)
            Readings::Describe(tipLine, at - lineStart);
    });
    out << "tooltip look-up: " << tip << " us\n";
    QString huge;
    while (huge.size() < (1 << 20))
        huge += QStringLiteral("黄柏知母人参白术");
    const double hugeTip = MedianOf(50, [&] { Readings::Describe(huge, huge.size() / 2); });
    out << "tooltip look-up in the middle of a 1 MB line: " << hugeTip << " ms\n";
    const double hugeLine = MedianOf(5, [&] { Readings::OfLine(huge); });
    out << "readings of a whole 1 MB line: " << hugeLine << " ms\n";

    // Through the box: from a point of its viewport to the tip's text.
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    QApplication::processEvents();
    auto *tips = Form1->Memo2->findChild<ReadingTips *>();
    QTextCursor cursor = Form1->Memo2->textCursor();
    cursor.setPosition(int(at));
    Form1->Memo2->setTextCursor(cursor);
    Form1->Memo2->ensureCursorVisible();
    const QPoint point = Form1->Memo2->cursorRect(cursor).center() + QPoint(6, 0);
    const double boxTip = MedianOf(200, [&] { tips->TipAt(point); });
    out << "tooltip in the text box, point to text (" << tips->TipAt(point).section(u'\n', 0, 0) << "): " << boxTip
        << " ms\n";

    const double exported = MedianOf(20, [&] { Readings::ExportHtml(text); });
    out << "注音版 export of the whole text: " << exported << " ms, " << exported / baseline << " x baseline ("
        << Readings::ExportHtml(text).size() / 1024 << " KB, " << Readings::ExportHtml(text).size() / text.toUtf8().size()
        << " x the text's UTF-8)\n";
    Readings::ExportOptions sheet;
    sheet.sheet = true;
    const double sheetTime = MedianOf(20, [&] { Readings::ExportHtml(text, sheet); });
    out << "默写纸 export of the whole text, with readings: " << sheetTime << " ms, " << sheetTime / baseline
        << " x baseline (" << Readings::ExportHtml(text, sheet).size() / 1024 << " KB)\n";

    // A pinyin query, the lines' readings read the first time.
    ReaderTools *tools = Form1->findChild<ReaderTools *>();
    FindWindow *find = tools->Find();
    tools->OpenFind();
    auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
    auto *list = find->findChild<QListView *>(QStringLiteral("FindResults"));
    field->setText(QStringLiteral("x"));
    const double cold = Milliseconds([&] {
        field->setText(QStringLiteral("gancao"));
        list->viewport()->repaint();
    });
    const double warm = MedianOf(20, [&] {
        field->setText(QStringLiteral("huangbo"));
        list->viewport()->repaint();
        field->setText(QStringLiteral("gancao"));
        list->viewport()->repaint();
    });
    out << "pinyin query gancao, lines read first: " << cold << " ms; then a keystroke: " << warm / 2 << " ms\n";
    find->close();

    // The practice window on a formula whose verse line is 1 MB, 拼音 on.
    Form1->Memo2->setPlainText(QStringLiteral(">>>>>>一、补益之剂\n1．长方\n") + huge + QStringLiteral("\n"));
    tools->OpenPractice(0);
    auto *practice = Form1->findChild<PracticeWindow *>();
    auto *toggle = practice->findChild<QPushButton *>(QStringLiteral("PracticePinyin"));
    QApplication::processEvents();
    const double toggled = MedianOf(5, [&] {
        toggle->click();
        QApplication::processEvents();
    });
    out << "拼音 toggled with a 1 MB verse line: " << toggled << " ms\n";
    return characters > 0 ? 0 : 1;
}
