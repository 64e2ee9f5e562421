// Prints every place of the built-in text where a character with more than
// one reading stands, one a line, tab-separated, for reading the readings
// over: line number, the verse line, offset, character, its reading here,
// how it was found (word, field, usual), the word it is read in, the
// character's readings in use today, and its usual reading.
#include "Readings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile file(QStringLiteral(":/content/fulltext.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(u'\r').split(u'\n');
    QTextStream out(stdout);
    static const char *const sources[] = {"none", "word", "field", "usual"};
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        for (const Readings::Reading &r : Readings::OfLine(line)) {
            const char32_t c = line.mid(r.start, r.length).toUcs4().value(0);
            if (!Readings::HasOthers(c))
                continue;
            QStringList inUse;
            for (const int s : Readings::InUse(c))
                inUse.append(Readings::Syllable(s));
            out << n + 1 << '\t' << line << '\t' << r.start << '\t' << line.mid(r.start, r.length) << '\t'
                << Readings::Syllable(r.syllable) << '\t' << sources[int(r.source)] << '\t'
                << line.mid(r.wordStart, r.wordLength) << '\t' << inUse.join(u',') << '\t'
                << Readings::Syllable(Readings::Of(c).value(0)) << '\n';
        }
    }
    return 0;
}
