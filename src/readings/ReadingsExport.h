// The text with its readings as a web page that prints like a book: each
// character in a cell of one width with its reading above it, the two halves
// of a verse line side by side; the pages laid out here, formulas filling
// them and none split, each headed by its category, after a title page and
// contents that give each formula's page. The same pages with the verse left
// out make a recitation sheet: empty cells to write in, the formulas' names
// shown, a line for the student's name and the date on every page.
#pragma once

#include <QString>

namespace Readings {

struct ExportOptions
{
    bool sheet = false;  // a recitation sheet: the verse's characters left out
    bool pinyin = true;  // the readings above the cells (a sheet may go without)
    int category = -1;   // only this category of TextIndex::Read(text), or all
};

// `text` (the full text as it stands) as an HTML document in UTF-8.
QByteArray ExportHtml(const QString &text, const ExportOptions &options = {});

// Writes ExportHtml(text, options) to `path` through a temporary file that
// replaces it only when complete. False, with a message for the user, if it
// could not; then nothing is left at `path` or beside it.
bool WriteExport(const QString &text, const QString &path, QString *error, const ExportOptions &options = {});

} // namespace Readings
