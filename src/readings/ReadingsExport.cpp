#include "ReadingsExport.h"

#include "Readings.h"
#include "TextIndex.h"

#include <QDir>
#include <QSaveFile>

namespace Readings {

namespace {

// A4 pages; a Kai face where there is one, else a Song face; the readings in
// a sans face above the characters.
constexpr char Head[] = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>中医Morvessa · 注音版</title>
<style>
body { font-family: "AR PL UKai CN", "Kaiti SC", KaiTi, STKaiti, "AR PL UMing CN", "Songti SC", SimSun, serif;
       font-size: 16pt; line-height: 2.4; margin: 2em auto; max-width: 40em; color: #111; }
ruby { ruby-position: over; ruby-align: center; }
rt { font-family: "DejaVu Sans", "Noto Sans", sans-serif; font-size: 0.42em; color: #444; }
h2 { font-size: 1.5em; font-weight: normal; margin: 1.5em 0 0.5em; }
h3 { font-size: 1.15em; margin: 1.2em 0 0.2em; }
p { margin: 0; white-space: pre-wrap; }
p:empty { height: 1em; }
.marker { display: none; }
@page { size: A4; margin: 20mm 18mm; }
@media print {
  body { margin: 0; max-width: none; font-size: 14pt; }
  h2 { break-before: page; }
  h2.first { break-before: auto; }
  h3 { break-after: avoid; }
  p { break-inside: avoid; }
}
</style>
</head>
<body>
)";

} // namespace

QByteArray ExportHtml(const QString &text)
{
    const TextIndex::Index index = TextIndex::Read(text);
    QString html = QString::fromUtf8(Head);
    html.reserve(text.size() * 24);
    bool firstHeading = true;
    for (const TextIndex::Line &line : index.lines) {
        const QStringView content = QStringView(text).mid(line.start, line.length);
        QString open = QStringLiteral("<p>"), close = QStringLiteral("</p>\n");
        if (line.kind == TextIndex::LineKind::Heading || line.kind == TextIndex::LineKind::Appendix) {
            open = firstHeading ? QStringLiteral("<h2 class=\"first\">") : QStringLiteral("<h2>");
            close = QStringLiteral("</h2>\n");
            firstHeading = false;
        } else if (line.kind == TextIndex::LineKind::Title) {
            open = QStringLiteral("<h3>");
            close = QStringLiteral("</h3>\n");
        }
        html += open;
        // A heading's marker stays in the file, as the text has it, but is
        // not shown.
        qsizetype marker = 0;
        while (line.kind == TextIndex::LineKind::Heading && marker < content.size() && content[marker] == u'>')
            ++marker;
        if (marker > 0)
            html += QStringLiteral("<span class=\"marker\">%1</span>").arg(QString(marker, u'>').toHtmlEscaped());
        for (const Reading &reading : OfLine(content.mid(marker))) {
            const QStringView character = content.mid(marker + reading.start, reading.length);
            if (reading.syllable < 0) {
                html += character.toString().toHtmlEscaped();
                continue;
            }
            html += QStringLiteral("<ruby>");
            html += character;
            html += QStringLiteral("<rt>");
            html += Syllable(reading.syllable);
            html += QStringLiteral("</rt></ruby>");
        }
        html += close;
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

bool WriteExport(const QString &text, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(ExportHtml(text));
        if (file.commit())
            return true;
    }
    *error = QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

} // namespace Readings
