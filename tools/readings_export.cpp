// Writes the built-in text's 注音版, or its recitation sheet, to a file, as
// the reader's own export does, or the same pages of what is in each formula
// (组成): for printing them in tests and benchmarks.
//
// Usage: readings-export OUTPUT.html [sheet] [nopinyin] [category=N] [composition]
#include "ReadingsExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        QTextStream(stderr) << "usage: readings-export OUTPUT.html [sheet] [nopinyin] [category=N] [composition]\n";
        return 2;
    }
    Readings::ExportOptions options;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("sheet"))
            options.sheet = true;
        else if (argument == QLatin1String("nopinyin"))
            options.pinyin = false;
        else if (argument == QLatin1String("composition"))
            options.content = Readings::Content::Composition;
        else if (argument.startsWith(QLatin1String("category=")))
            options.category = argument.mid(9).toInt();
    }
    QFile file(QStringLiteral(":/content/fulltext.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QString error;
    if (!Readings::WriteExport(QString::fromUtf8(file.readAll()).remove(u'\r'), arguments.first(), &error, options)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
