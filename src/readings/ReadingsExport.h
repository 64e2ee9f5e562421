// The text with its readings as a web page that prints like a book: each
// character in a cell of one width with its reading above it, the two halves
// of a verse line side by side; the pages laid out here, formulas filling
// them and none split, each headed by its category, after a title page and
// contents that give each formula's page. The same pages with the verse left
// out make a recitation sheet: empty cells to write in, the formulas' names
// shown, a line for the student's name and the date on every page. The same
// pages can hold what is in each formula (组成) instead: its name, its herbs
// in standard names and its verse beside them; or, as a sheet, its name and
// ruled room to write its herbs.
#pragma once

#include <QString>

namespace Readings {

enum class Content
{
    Verse,       // the verse in cells, with its readings
    Composition, // each formula's herbs, its verse beside them
};

struct ExportOptions
{
    bool sheet = false;  // a recitation sheet: the verse's characters (or the herbs) left out
    bool pinyin = true;  // the readings above the cells (a sheet may go without)
    int category = -1;   // only this category of TextIndex::Read(text), or all
    Content content = Content::Verse;
};

// What the export is called (注音版, 默写纸, 组成表, 组成默写纸).
QString KindName(const ExportOptions &options);

// A file name that says what the export holds: its kind, the category or
// 全书, and 注音 where a sheet has the readings (默写纸-攻里之剂-注音.html).
// `category` is the name of options.category.
QString DefaultFileName(const ExportOptions &options, const QString &category);

// `text` (the full text as it stands) as an HTML document in UTF-8.
QByteArray ExportHtml(const QString &text, const ExportOptions &options = {});

// Writes ExportHtml(text, options) to `path` through a temporary file that
// replaces it only when complete. False, with a message for the user, if it
// could not; then nothing is left at `path` or beside it.
bool WriteExport(const QString &text, const QString &path, QString *error, const ExportOptions &options = {});

} // namespace Readings
