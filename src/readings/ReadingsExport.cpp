#include "ReadingsExport.h"

#include "Composition.h"
#include "Placement.h"
#include "Readings.h"
#include "TextIndex.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <utility>

namespace Readings {

namespace {

// A4 pages. Every character sits in a cell 2em wide, its reading above it at
// half its size in a sans face: the longest syllables ("zhuāng") stay clear
// of the next cell's. A verse line of 7 + 7 cells and the space between its
// halves is 30em: at 15pt that is 450pt of the 493pt between the margins.
// The readings are rubies with <rp> brackets, so that a reader without ruby
// support shows 字(zì); cells are inline-flex columns, the reading on top.
//
// In print every block has a height of its own (see Heights), so that the
// pages are laid out here: formulas fill each page, none split, and the
// contents can give each formula's page. A page begins with its category's
// name (and, on a recitation sheet, a line for the name and the date).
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
h3 ruby, h3 .c, h3 .s { width: 1.8182em; } /* the title's characters on the verse's columns */
h4 { font-size: 0.95em; font-weight: normal; margin: 1.2em 0 0; color: #555; }
p { margin: 0.15em 0; white-space: nowrap; }
p:empty { display: none; }
.marker { display: none; }
.front { display: block; }
.titlepage { text-align: center; padding-top: 80mm; }
.titlepage .name { font-size: 2.4em; }
.titlepage .kind { font-size: 1.4em; margin-top: 0.8em; }
.titlepage .extent { font-size: 0.9em; margin-top: 2em; color: #555; }
.toc h1 { font-size: 1.4em; font-weight: normal; margin: 0 0 0.6em; }
.toc .columns { display: flex; gap: 1.2em; font-size: 10.5pt; }
.toc .column { flex: 1; min-width: 0; }
.toc .row { display: flex; justify-content: space-between; white-space: nowrap; height: 5.2mm; line-height: 5.2mm; }
.toc .row.category { font-weight: bold; }
.toc .row .page { font-family: "DejaVu Sans", sans-serif; font-size: 0.85em; }
.pagehead { display: none; }
/* What is in each formula: its herbs, a line each as laid out here, the verse
   beside them; on a sheet, ruled rows to write them in. */
.comp { display: flex; justify-content: space-between; font-size: 12pt; }
.comp .herbs { width: 92mm; }
.comp .h { height: 6.4mm; line-height: 6.4mm; white-space: nowrap; }
.comp .verse { width: 60mm; font-size: 11pt; color: #333; }
.comp .v { height: 5.8mm; line-height: 5.8mm; white-space: nowrap; }
.comp .write { width: 100%; }
.comp .rule { display: flex; align-items: flex-end; height: 10mm; padding-bottom: 1mm; box-sizing: border-box;
              border-bottom: 0.5pt solid #999; white-space: nowrap; color: #555; }
/* The recitation sheet: cells of 10 mm and more to write in, a line centred. */
.sheet p ruby, .sheet p .c { width: 2.2em; }
.sheet .box { width: 1.95em; height: 1.95em; }
.sheet .s { width: 1em; }
.sheet p { text-align: center; }
@page { size: A4; margin: 18mm;
        @bottom-center { content: counter(page); font-family: "DejaVu Sans", sans-serif; font-size: 9pt; color: #666; } }
%9
@media print {
  body { margin: 0 auto; max-width: none; width: 30em; } /* the block centred on the page */
  .sheet { width: 31.8em; }
  .page, .titlepage, .toc { break-before: page; }
  .titlepage, .page.first { break-before: auto; }
  .titlepage { height: %3mm; box-sizing: border-box; }
  .front .toc { height: %3mm; overflow: hidden; }
  .pagehead { display: flex; justify-content: space-between; align-items: flex-end; height: %4mm; font-size: 10pt;
              color: #555; border-bottom: 0.5pt solid #bbb; box-sizing: border-box; }
  h2 { height: %5mm; margin: 0; padding-top: 2mm; box-sizing: border-box; }
  h3 { height: %6mm; margin: 0; padding-top: 1mm; box-sizing: border-box; }
  h4 { height: %7mm; margin: 0; padding-top: 2mm; box-sizing: border-box; }
  p { height: %8mm; margin: 0; }
  section { break-inside: avoid; }
}
</style>
</head>
<body%2>
)";

// The heights of the blocks in print, in millimetres: the page's own, less
// its margins, and each block's, its content within it with room to spare
// (a line of cells with readings is 29.3pt, 10.3 mm; with boxes to write
// in, 43.5pt, 15.3 mm; a title with readings 32pt, 11.3 mm; 增辑 with its
// readings 27.8pt, 9.8 mm, without 17.1pt, 6 mm, each under 2 mm of
// padding). A block's content taller than its height runs into the next
// block's: the print test measures that no two words overlap.
struct Heights
{
    double page = 297 - 2 * 18;
    double head = 7;
    double category = 16;
    double title = 12.5;
    double added = 12.5;
    double line = 11;
};

// Whether the names and cells have their readings above them: always in the
// 注音版, as asked elsewhere.
bool WithReadings(const ExportOptions &options)
{
    return options.pinyin || (!options.sheet && options.content == Content::Verse);
}

Heights HeightsFor(const ExportOptions &options)
{
    Heights heights;
    if (options.sheet)
        heights.line = options.pinyin ? 16 : 12;
    if (!WithReadings(options)) {
        heights.category = 12;
        heights.title = 9;
        heights.added = 9;
    }
    return heights;
}

// One character's cell: the character, or an empty box for a sheet, under
// its reading. (No bold anywhere: the Chinese faces have none, and a bold
// made up by the printer is drawn as outlines, many times the size; the
// contents' few category rows alone are bold.)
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

// A column of a formula's body: rows of one height each (verse lines, or the
// lines of its herbs or of the verse beside them, or ruled rows to write in),
// in an element of its own where `open` names one.
struct Column
{
    QString open;
    double row = 0;
    QStringList rows;
};

// What is laid out on the pages: a category's heading, a formula (with the
// 增辑 that heads it), or a line of other text. A formula's body is kept
// apart from its opening, so that a formula longer than a page can go on
// over the next under its title marked 续.
struct Block
{
    QString html;         // all of it; for a formula, its opening (section, 增辑, title)
    double height = 0;    // of `html`
    bool heading = false; // kept with the block after it
    int category = -1;
    QString title;        // a formula's name, or a heading's text, for the contents
    int formula = -1;     // a formula's, in TextIndex order
    QStringList verse;    // its verse's lines, where its composition is shown
    QString name;         // a formula's title as shown (its <h3>), for its continuation
    QList<Column> body;   // a formula's verse lines, or its composition
    bool comp = false;    // the body in a .comp box, CompositionSpace below it
    bool section = false; // a formula, in a <section>
    bool continued = false; // the rest of a formula, on a page of its own
};

// Heights of what shows a formula's composition, in millimetres (as the
// style sheet's .h, .v and .rule), and how many characters a line holds:
// the herbs at 12pt in 92 mm, the verse at 11pt in 60 mm. Every character
// of both is a full-width one, 1em wide.
constexpr double HerbLine = 6.4, VerseLine = 5.8, WritingRow = 10, CompositionSpace = 2;
constexpr int HerbChars = 21, VerseChars = 15;

// `line` in lines of at most `width` characters, broken after a herb's 、,
// a ；, ： or ， and before a （, so that a herb stays whole where it fits.
QStringList Wrap(const QString &line, int width)
{
    QStringList tokens;
    QString token;
    for (const QChar c : line) {
        if (c == u'\uFF08' && !token.isEmpty()) // （
            tokens << std::exchange(token, QString());
        token += c;
        if (QStringView(u"\u3001\uFF1B\uFF1A\uFF0C\uFF09").contains(c) || c == u'\u3000') // 、；：，） and a space
            tokens << std::exchange(token, QString());
    }
    if (!token.isEmpty())
        tokens << token;
    QStringList lines(1);
    for (QString t : std::as_const(tokens)) {
        if (!lines.last().isEmpty() && lines.last().size() + t.trimmed().size() > width)
            lines << QString();
        while (t.size() > width) {
            lines.last() += t.left(width);
            t.remove(0, width);
            lines << QString();
        }
        lines.last() += t;
    }
    for (QString &l : lines)
        l = l.trimmed(); // an ideographic space is one too
    lines.removeAll(QString());
    return lines;
}

// A formula's composition, as placed in the text: its herbs, and the verse
// beside them; on a sheet, ruled rows for each formula it describes.
QList<Column> CompositionOf(const Composition::Placement &placement, const Block &block, bool sheet)
{
    const QList<const Composition::Formula *> described = placement.Described(block.formula);
    if (sheet) {
        Column write{QStringLiteral("<div class=\"write\">"), WritingRow, {}};
        for (const Composition::Formula *formula : described) {
            const qsizetype herbs = std::count_if(formula->herbs.cbegin(), formula->herbs.cend(),
                                                  [](const Composition::Herb &herb) { return !herb.adjunct; });
            const qsizetype rows = std::max<qsizetype>(1, (herbs + 3) / 4); // four herbs to a row
            write.rows << QStringLiteral("<div class=\"rule\">%1</div>")
                              .arg(formula->Derived() ? formula->name.toHtmlEscaped() + u'\uFF1A' : QStringLiteral("组成："));
            for (qsizetype r = 1; r < rows; ++r)
                write.rows << QStringLiteral("<div class=\"rule\"></div>");
        }
        if (described.isEmpty())
            write.rows << QStringLiteral("<div class=\"rule\">组成：</div>");
        return {write};
    }
    QStringList lines = Composition::Lines(described, Composition::BuiltIn());
    if (described.isEmpty())
        lines << QStringLiteral("此方不在原书中，没有组成。");
    else if (!placement.Intact(block.formula))
        lines.prepend(QStringLiteral("原文已改动，组成按原书"));
    Column herbs{QStringLiteral("<div class=\"herbs\">"), HerbLine, {}};
    Column verse{QStringLiteral("<div class=\"verse\">"), VerseLine, {}};
    for (const QString &line : std::as_const(lines))
        for (const QString &part : Wrap(line, HerbChars))
            herbs.rows << QStringLiteral("<div class=\"h\">%1</div>").arg(part.toHtmlEscaped());
    for (const QString &line : block.verse)
        for (const QString &part : Wrap(line, VerseChars))
            verse.rows << QStringLiteral("<div class=\"v\">%1</div>").arg(part.toHtmlEscaped());
    return {herbs, verse};
}

// The height of a formula's body, its tallest column's (and the space under
// a composition), in millimetres.
double BodyHeight(const Block &block)
{
    double height = 0;
    for (const Column &column : block.body)
        height = std::max(height, column.rows.size() * column.row);
    return block.comp && !block.body.isEmpty() ? height + CompositionSpace : height;
}

double HeightOf(const Block &block)
{
    return block.height + BodyHeight(block);
}

// A block as written to the page.
QString HtmlOf(const Block &block)
{
    if (!block.section)
        return block.html;
    QString html = block.html;
    if (block.comp)
        html += QStringLiteral("<div class=\"comp\" style=\"height: %1mm\">").arg(QString::number(BodyHeight(block), 'f', 1));
    for (const Column &column : block.body) {
        html += column.open + column.rows.join(QString());
        if (!column.open.isEmpty())
            html += QStringLiteral("</div>");
    }
    if (block.comp)
        html += QStringLiteral("</div>\n");
    return html + QStringLiteral("</section>\n");
}

// Splits a formula longer than `room` millimetres: it keeps the rows of each
// column that fit, the rest going on in the block returned, under its title
// marked 续 (itself split again where it is still too long).
Block Split(Block &block, double room, double titleHeight)
{
    Block rest = block;
    rest.html = QStringLiteral("<section class=\"continued\">\n")
              + QString(block.name).replace(QStringLiteral("</h3>"), QStringLiteral("（续）</h3>"));
    rest.height = titleHeight;
    rest.title.clear(); // the contents give the formula's first page
    rest.continued = true;
    const double space = block.comp ? CompositionSpace : 0;
    QList<qsizetype> keep;
    for (const Column &column : std::as_const(block.body))
        keep << std::clamp<qsizetype>(qsizetype((room - block.height - space) / column.row + 1e-6), 0,
                                      column.rows.size());
    // However little room there is, the formula goes on.
    if (std::all_of(keep.cbegin(), keep.cend(), [](qsizetype n) { return n == 0; }))
        for (int c = 0; c < keep.size(); ++c)
            keep[c] = std::min<qsizetype>(1, block.body[c].rows.size());
    for (int c = 0; c < block.body.size(); ++c) {
        rest.body[c].rows = block.body[c].rows.mid(keep[c]);
        block.body[c].rows = block.body[c].rows.mid(0, keep[c]);
    }
    return rest;
}

// The contents: three columns of rows a page, each a category or a formula
// with its page.
struct Entry
{
    QString text;
    int page = 0;
    bool category = false;
};

constexpr int ContentsColumns = 3;
constexpr double ContentsRow = 5.2, ContentsTitle = 14;

int ContentsRowsPerPage(const Heights &heights)
{
    return ContentsColumns * int((heights.page - ContentsTitle - 2) / ContentsRow);
}

} // namespace

QString KindName(const ExportOptions &options)
{
    if (options.content == Content::Composition)
        return options.sheet ? QStringLiteral("组成默写纸") : QStringLiteral("组成表");
    return options.sheet ? QStringLiteral("默写纸") : QStringLiteral("注音版");
}

QString DefaultFileName(const ExportOptions &options, const QString &category)
{
    QString name = KindName(options) + u'-' + (options.category < 0 || category.isEmpty() ? QStringLiteral("全书") : category);
    if (options.pinyin && (options.sheet || options.content == Content::Composition))
        name += QStringLiteral("-注音");
    // Whatever a category is called, the name stays one file's name.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1F]"));
    return name.replace(unsafe, QStringLiteral("_")) + QStringLiteral(".html");
}

QByteArray ExportHtml(const QString &text, const ExportOptions &options)
{
    const TextIndex::Index index = TextIndex::Read(text);
    const Heights heights = HeightsFor(options);
    // The lines to export: all, or the category's from its heading to the
    // next heading.
    int first = 0, last = int(index.lines.size());
    const bool whole = !(options.category >= 0 && options.category < index.categories.size());
    if (!whole) {
        first = index.categories[options.category].line;
        if (options.category + 1 < index.categories.size())
            last = index.categories[options.category + 1].line;
    }
    const QString kind = KindName(options);
    const bool composition = options.content == Content::Composition;
    // The book's composition data, placed in the text as it stands.
    std::optional<Composition::Placement> placement;
    if (composition)
        placement.emplace(Composition::BuiltIn(), text);
    const QString title = QStringLiteral("中医Morvessa · ") + kind;
    const auto mm = [](double value) { return QString::number(value, 'f', 1); };
    QString html = QString::fromUtf8(Head).arg(title, options.sheet ? QStringLiteral(" class=\"sheet\"") : QString(),
                                               mm(heights.page), mm(heights.head), mm(heights.category),
                                               mm(heights.title), mm(heights.added), mm(heights.line),
                                               // the title page unnumbered
                                               whole ? QStringLiteral("@page :first { @bottom-center { content: none; } }")
                                                     : QString());
    html.reserve(text.size() * 40);

    // The blocks, in the text's order.
    QList<Block> blocks;
    bool firstHeading = true;
    int category = -1;
    int formula = -1; // the block of the formula whose lines these are
    // The categories and formulas of the index, in the text's order as the
    // lines are: the next whose line is not behind.
    qsizetype nextCategory = 0, nextFormula = 0;
    // 增辑 heads the formulas after it: held, then put with the first of
    // them, so that it never stands alone at a page's foot.
    QString added;
    for (int n = first; n < last; ++n) {
        const TextIndex::Line &line = index.lines[n];
        const QStringView content = QStringView(text).mid(line.start, line.length);
        if (line.kind != TextIndex::LineKind::Verse)
            formula = -1;
        QString open = QStringLiteral("<p>"), close = QStringLiteral("</p>\n");
        if (line.kind == TextIndex::LineKind::Heading || line.kind == TextIndex::LineKind::Appendix) {
            open = firstHeading ? QStringLiteral("<h2 class=\"first\">") : QStringLiteral("<h2>");
            close = QStringLiteral("</h2>\n");
            firstHeading = false;
            while (nextCategory < index.categories.size() && index.categories[nextCategory].line < n)
                ++nextCategory;
            if (nextCategory < index.categories.size() && index.categories[nextCategory].line == n)
                category = nextCategory;
            Block heading;
            heading.height = heights.category;
            heading.heading = true;
            heading.category = category;
            heading.title = category >= 0 ? index.categories[category].name : QString();
            blocks.append(heading);
        } else if (line.kind == TextIndex::LineKind::Title) {
            open = QStringLiteral("<h3>");
            close = QStringLiteral("</h3>\n");
            Block opened;
            opened.html = QStringLiteral("<section>\n") + added;
            opened.height = heights.title + (added.isEmpty() ? 0 : heights.added);
            opened.category = category;
            opened.section = true;
            opened.comp = composition;
            // The verse's lines in cells, or the composition once the verse is read.
            if (!composition)
                opened.body = {Column{QString(), heights.line, {}}};
            while (nextFormula < index.formulas.size() && index.formulas[nextFormula].line < n)
                ++nextFormula;
            if (nextFormula < index.formulas.size() && index.formulas[nextFormula].line == n) {
                opened.title = index.formulas[nextFormula].name;
                opened.formula = int(nextFormula);
            }
            added.clear();
            blocks.append(opened);
            formula = int(blocks.size()) - 1;
        } else if (line.kind == TextIndex::LineKind::Marker) {
            open = QStringLiteral("<h4>");
            close = QStringLiteral("</h4>\n");
        } else if (line.kind == TextIndex::LineKind::Verse && formula >= 0 && composition) {
            blocks[formula].verse << content.toString(); // shown beside the herbs
            continue;
        } else if (line.kind != TextIndex::LineKind::Verse || formula < 0) {
            Block other;
            other.height = line.kind == TextIndex::LineKind::Blank ? 0 : heights.line;
            other.category = category;
            blocks.append(other);
        }
        QString out = open;
        // A heading's marker stays in the file, as the text has it, but is
        // not shown.
        qsizetype marker = 0;
        while (line.kind == TextIndex::LineKind::Heading && marker < content.size() && content[marker] == u'>')
            ++marker;
        if (marker > 0)
            out += QStringLiteral("<span class=\"marker\">%1</span>").arg(QString(marker, u'>').toHtmlEscaped());
        // A sheet leaves out the verse, and keeps the names.
        const bool hide = options.sheet && line.kind == TextIndex::LineKind::Verse;
        const bool pinyin = WithReadings(options);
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
        if (line.kind == TextIndex::LineKind::Marker)
            added += out;
        else if (line.kind == TextIndex::LineKind::Verse && formula >= 0)
            blocks[formula].body.first().rows << out;
        else
            blocks.last().html += out;
        if (line.kind == TextIndex::LineKind::Title && blocks.last().section)
            blocks.last().name = out;
    }
    if (composition)
        for (Block &block : blocks)
            if (block.section && block.formula >= 0)
                block.body = CompositionOf(*placement, block, options.sheet);
    if (!added.isEmpty()) { // a 增辑 with no formula after it
        Block alone;
        alone.html = added;
        alone.height = heights.added;
        alone.category = category;
        blocks.append(alone);
    }

    // The pages: blocks one after another while they fit, a heading with
    // the block after it, no formula split. One longer than a page begins
    // one, and goes on over the next under its title marked 续: each page
    // as laid out here is a page printed.
    QList<QList<int>> pages(1);
    double used = 0;
    const double room = heights.page - heights.head - 0.5; // half a millimetre for rounding
    for (int i = 0; i < blocks.size();) {
        int end = i + 1;
        double height = HeightOf(blocks[i]);
        while (blocks[end - 1].heading && end < blocks.size())
            height += HeightOf(blocks[end++]);
        if (height > room && blocks[end - 1].section) {
            const double before = height - HeightOf(blocks[end - 1]);
            blocks.insert(end, Split(blocks[end - 1], room - before, heights.title));
            height = before + HeightOf(blocks[end - 1]);
        }
        if (used > 0 && (used + height > room || blocks[i].continued || blocks[end - 1].continued
                         || (end < blocks.size() && blocks[end].continued))) {
            pages.append(QList<int>());
            used = 0;
        }
        for (int k = i; k < end; ++k)
            pages.last().append(k);
        used += height;
        i = end;
    }

    // The front pages for the whole text: a title page, and the contents.
    const int categories = int(std::count_if(blocks.cbegin(), blocks.cend(), [](const Block &b) { return b.heading; }));
    const int formulas = int(std::count_if(blocks.cbegin(), blocks.cend(), [](const Block &b) { return !b.title.isEmpty() && !b.heading; }));
    QList<Entry> entries;
    for (int p = 0; p < pages.size(); ++p)
        for (const int i : pages[p])
            if (!blocks[i].title.isEmpty())
                entries.append({blocks[i].title, p, blocks[i].heading});
    // The contents' columns: a category's row never at a column's foot, but
    // at the head of the next, with its first formula.
    const int rows = ContentsRowsPerPage(heights) / ContentsColumns;
    QList<QList<int>> columns(1);
    for (int e = 0; e < entries.size(); ++e) {
        if (columns.last().size() >= rows || (entries[e].category && columns.last().size() == rows - 1))
            columns.append(QList<int>());
        columns.last().append(e);
    }
    const int contentsPages = whole ? int((columns.size() + ContentsColumns - 1) / ContentsColumns) : 0;
    const int firstBody = whole ? 2 + contentsPages : 1; // the pages as printed, from 1
    if (whole) {
        html += QStringLiteral("<header class=\"front\">\n<div class=\"titlepage\"><div class=\"name\">中医Morvessa</div>"
                               "<div class=\"kind\">%1</div><div class=\"extent\">%2 类 · %3 方</div></div>\n")
                    .arg(kind)
                    .arg(categories)
                    .arg(formulas);
        for (int p = 0; p < contentsPages; ++p) {
            html += QStringLiteral("<div class=\"toc\"><h1>目录</h1><div class=\"columns\">");
            for (int c = 0; c < ContentsColumns; ++c) {
                html += QStringLiteral("<div class=\"column\">");
                for (const int e : columns.value(p * ContentsColumns + c)) {
                    html += QStringLiteral("<div class=\"row%1\" data-page=\"%2\"><span>%3</span><span class=\"page\">%2</span></div>")
                                .arg(entries[e].category ? QStringLiteral(" category") : QString())
                                .arg(entries[e].page + firstBody)
                                .arg(entries[e].text.toHtmlEscaped());
                }
                html += QStringLiteral("</div>");
            }
            html += QStringLiteral("</div></div>\n");
        }
        html += QStringLiteral("</header>\n");
    }

    // The pages, each headed as a book's are: by the last category whose
    // heading is on the page, else by the category the page goes on with.
    for (int p = 0; p < pages.size(); ++p) {
        if (pages[p].isEmpty())
            continue;
        int of = blocks[pages[p].first()].category;
        for (const int i : pages[p])
            if (blocks[i].heading)
                of = blocks[i].category;
        const QString name = of >= 0 ? index.categories[of].name : QString();
        html += p == 0 && !whole ? QStringLiteral("<div class=\"page first\">\n") : QStringLiteral("<div class=\"page\">\n");
        html += QStringLiteral("<header class=\"pagehead\"><span>%1</span><span>%2</span></header>\n")
                    .arg(name.toHtmlEscaped(),
                         options.sheet ? QStringLiteral("姓名＿＿＿＿＿＿　日期＿＿＿＿＿＿") : title.toHtmlEscaped());
        for (const int i : pages[p])
            html += HtmlOf(blocks[i]);
        html += QStringLiteral("</div>\n");
    }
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
