#include "ReadingsExport.h"

#include "Readings.h"
#include "TextIndex.h"

#include <QDir>
#include <QSaveFile>

#include <utility>

namespace Readings {

namespace {

// A4 pages. Every character sits in a cell 2em wide, its reading above it at
// half its size in a sans face: the longest syllables ("zhuāng") stay clear
// of the next cell's. A verse line of 7 + 7 cells and the space between its
// halves is 30em: at 15pt that is 450pt of the 493pt between the margins.
// The readings are rubies with <rp> brackets, so that a reader without ruby
// support shows 字(zì); cells are inline-flex columns, the reading on top.
constexpr char Head[] = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>%1</title>
<style>
body { font-family: "AR PL UKai CN", "Kaiti SC", KaiTi, STKaiti, "AR PL UMing CN", "Songti SC", SimSun, serif;
       font-size: 15pt; line-height: 1.2; margin: 2em auto; max-width: 32em; color: #111; }
ruby, .c { display: inline-flex; flex-direction: column-reverse; align-items: center; justify-content: flex-start;
           width: 2em; vertical-align: bottom; text-align: center; }
rt { display: block; font-family: "DejaVu Sans", "Noto Sans", sans-serif; font-size: 0.5em; line-height: 1.5;
     white-space: nowrap; color: #444; }
rp { display: none; }
.box { display: block; width: 1.5em; height: 1.5em; box-sizing: border-box; border: 0.5pt solid #999; margin: 0.1em 0; }
.s { display: inline-block; width: 2em; }
h2 { font-size: 1.4em; font-weight: normal; margin: 0.5em 0 0.6em; }
h3 { font-size: 1.1em; font-weight: normal; margin: 0.9em 0 0.2em; }
h4 { font-size: 0.95em; font-weight: normal; margin: 1.2em 0 0; color: #555; }
p { margin: 0.15em 0; white-space: nowrap; }
p:empty { display: none; }
.marker { display: none; }
/* The recitation sheet: cells of 10 mm and more to write in, a line centred. */
.sheet p ruby, .sheet p .c { width: 2.2em; }
.sheet .box { width: 1.95em; height: 1.95em; }
.sheet .s { width: 1em; }
.sheet p { text-align: center; }
@page { size: A4; margin: 18mm;
        @bottom-center { content: counter(page); font-family: "DejaVu Sans", sans-serif; font-size: 9pt; color: #666; } }
@media print {
  body { margin: 0 auto; max-width: none; width: fit-content; } /* the block centred on the page */
  h2 { break-before: page; }
  h2.first { break-before: auto; }
  h3 { break-after: avoid; }
  section { break-inside: avoid; }
}
</style>
</head>
<body%2>
)";

// One character's cell: the character, or an empty box for a sheet, under
// its reading. (No bold anywhere: the Chinese faces have none, and a bold
// made up by the printer is drawn as outlines, many times the size.)
void AppendCell(QString &html, QStringView character, int syllable, bool hide, bool pinyin)
{
    const QString shown = hide ? QStringLiteral("<span class=\"box\"></span>") : character.toString().toHtmlEscaped();
    if (syllable < 0 || !pinyin) {
        html += QStringLiteral("<span class=\"c\">") + shown + QStringLiteral("</span>");
        return;
    }
    html += QStringLiteral("<ruby>") + shown + QStringLiteral("<rp>(</rp><rt>") + Syllable(syllable)
          + QStringLiteral("</rt><rp>)</rp></ruby>");
}

} // namespace

QByteArray ExportHtml(const QString &text, const ExportOptions &options)
{
    const TextIndex::Index index = TextIndex::Read(text);
    // The lines to export: all, or the category's from its heading to the
    // next heading.
    int first = 0, last = int(index.lines.size());
    if (options.category >= 0 && options.category < index.categories.size()) {
        first = index.categories[options.category].line;
        if (options.category + 1 < index.categories.size())
            last = index.categories[options.category + 1].line;
    }
    const QString title = options.sheet ? QStringLiteral("中医Morvessa · 默写纸") : QStringLiteral("中医Morvessa · 注音版");
    QString html = QString::fromUtf8(Head).arg(title, options.sheet ? QStringLiteral(" class=\"sheet\"") : QString());
    html.reserve(text.size() * 40);
    bool firstHeading = true, inFormula = false;
    // 增辑 heads the formulas after it: held, then put with the first of
    // them, so that it never stands alone at a page's foot.
    QString added;
    for (int n = first; n < last; ++n) {
        const TextIndex::Line &line = index.lines[n];
        const QStringView content = QStringView(text).mid(line.start, line.length);
        // A formula, its title and its lines, is kept on one page.
        const bool opensFormula = line.kind == TextIndex::LineKind::Title;
        const bool inside = line.kind == TextIndex::LineKind::Verse;
        if (inFormula && (opensFormula || !inside)) {
            html += QStringLiteral("</section>\n");
            inFormula = false;
        }
        if (opensFormula) {
            html += QStringLiteral("<section>\n") + std::exchange(added, QString());
            inFormula = true;
        }
        QString open = QStringLiteral("<p>"), close = QStringLiteral("</p>\n");
        if (line.kind == TextIndex::LineKind::Heading || line.kind == TextIndex::LineKind::Appendix) {
            open = firstHeading ? QStringLiteral("<h2 class=\"first\">") : QStringLiteral("<h2>");
            close = QStringLiteral("</h2>\n");
            firstHeading = false;
        } else if (line.kind == TextIndex::LineKind::Title) {
            open = QStringLiteral("<h3>");
            close = QStringLiteral("</h3>\n");
        } else if (line.kind == TextIndex::LineKind::Marker) {
            open = QStringLiteral("<h4>");
            close = QStringLiteral("</h4>\n");
        }
        QString &out = line.kind == TextIndex::LineKind::Marker ? added : html;
        out += open;
        // A heading's marker stays in the file, as the text has it, but is
        // not shown.
        qsizetype marker = 0;
        while (line.kind == TextIndex::LineKind::Heading && marker < content.size() && content[marker] == u'>')
            ++marker;
        if (marker > 0)
            out += QStringLiteral("<span class=\"marker\">%1</span>").arg(QString(marker, u'>').toHtmlEscaped());
        // A sheet leaves out the verse, and keeps the names.
        const bool hide = options.sheet && line.kind == TextIndex::LineKind::Verse;
        const bool pinyin = !options.sheet || options.pinyin;
        for (const Reading &reading : OfLine(content.mid(marker))) {
            const QStringView character = content.mid(marker + reading.start, reading.length);
            if (character == u"\u3000") // between the halves of a verse line
                out += QStringLiteral("<span class=\"s\">\u3000</span>");
            else if (reading.syllable < 0 && !hide)
                out += character.toString().toHtmlEscaped();
            else
                AppendCell(out, character, reading.syllable, hide, pinyin);
        }
        out += close;
    }
    if (inFormula)
        html += QStringLiteral("</section>\n");
    html += added; // a 增辑 with no formula after it
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

bool WriteExport(const QString &text, const QString &path, QString *error, const ExportOptions &options)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(ExportHtml(text, options));
        if (file.commit())
            return true;
    }
    *error = QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

} // namespace Readings
