#include "FormulaNames.h"

#include <QFile>
#include <QRegularExpression>

namespace Composition {

QHash<QString, QStringList> ReadOtherNames(const QString &data)
{
    QHash<QString, QStringList> names;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    for (const QString &raw : data.split(u'\n')) {
        const QString line = raw.trimmed();
        const qsizetype colon = line.indexOf(u':');
        if (line.isEmpty() || line.startsWith(u'#') || colon <= 0)
            continue;
        const QStringList others = line.mid(colon + 1).split(spaces, Qt::SkipEmptyParts);
        if (!others.isEmpty())
            names[line.left(colon).trimmed()] << others;
    }
    return names;
}

const QHash<QString, QStringList> &OtherNames()
{
    static const QHash<QString, QStringList> names = [] {
        QFile data(QStringLiteral(":/content/formula-names.txt"));
        data.open(QIODevice::ReadOnly);
        return ReadOtherNames(QString::fromUtf8(data.readAll()));
    }();
    return names;
}

} // namespace Composition
