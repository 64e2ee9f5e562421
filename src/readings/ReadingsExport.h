// The text with its readings as a web page for reading and printing: every
// character with a reading in a ruby of its own, headings and formula titles
// as headings, each category on a new page in print.
#pragma once

#include <QString>

namespace Readings {

// `text` (the full text as it stands) as an HTML document in UTF-8.
QByteArray ExportHtml(const QString &text);

// Writes ExportHtml(text) to `path` through a temporary file that replaces
// it only when complete. False, with a message for the user, if it could
// not; then nothing is left at `path` or beside it.
bool WriteExport(const QString &text, const QString &path, QString *error);

} // namespace Readings
