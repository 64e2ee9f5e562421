// Writes what is in each formula of the built-in text as CSV, the reader's
// 导出组成表… in a file, and says on standard error what of the data could
// not be resolved against the text (the exit status then 1).
//
// Usage: composition-export [OUTPUT.csv]   (standard output without one)
//        composition-export --spans        every span of the verses, a line
//                                          each, tab-separated: line (1-based),
//                                          column, length, kind (herb, taken,
//                                          name), formula, herbs (、)
//        composition-export --herbs        every herb of every formula, a line
//                                          each, tab-separated: formula, base,
//                                          herb, written, line (1-based, or
//                                          empty), adjunct (用法 or empty),
//                                          alternatives (原干地黄、或白芍)
#include "Composition.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Composition::Table &table = Composition::BuiltIn();
    QStringList arguments = app.arguments().mid(1);
    QByteArray csv;
    if (arguments.value(0) == QLatin1String("--spans")) {
        arguments.removeFirst();
        // Each herb's span once, where the formula that first names it has it.
        QString rows;
        const auto row = [&rows](const Composition::Span &span, const char *kind, const QString &formula,
                                 const QString &herbs) {
            rows += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                        .arg(span.line + 1)
                        .arg(span.column)
                        .arg(span.length)
                        .arg(QLatin1String(kind), formula, herbs);
        };
        for (const Composition::Formula &formula : table.formulas) {
            for (const Composition::Named &named : formula.names)
                row(named.span, "name", named.formula, QString());
            // A derived formula's own spans are those its base has not for
            // the herb: what it adds, and what its own verse names again.
            const Composition::Formula *base = table.Find(formula.base);
            const auto own = [base](const Composition::Herb &herb) {
                if (!base)
                    return true;
                return std::none_of(base->herbs.cbegin(), base->herbs.cend(), [&herb](const Composition::Herb &h) {
                    return h.name == herb.name && h.span == herb.span;
                });
            };
            QList<Composition::Span> done;
            for (const QList<Composition::Herb> *list : {&formula.herbs, &formula.minus}) {
                for (const Composition::Herb &herb : *list) {
                    if (!herb.span || done.contains(*herb.span) || (list == &formula.herbs && !own(herb)))
                        continue;
                    done << *herb.span;
                    QStringList names;
                    for (const Composition::Herb &other : *list)
                        if (other.span == herb.span)
                            names << other.name;
                    row(*herb.span, list == &formula.minus ? "taken" : "herb", formula.key,
                        names.join(QStringLiteral("、")));
                }
            }
        }
        csv = rows.toUtf8();
    } else if (arguments.value(0) == QLatin1String("--herbs")) {
        arguments.removeFirst();
        QString rows;
        for (const Composition::Formula &formula : table.formulas)
            for (const Composition::Herb &herb : formula.herbs) {
                QStringList alternatives;
                for (const Composition::Alternative &alternative : herb.alternatives)
                    alternatives << (alternative.source ? QStringLiteral("原") : QStringLiteral("或")) + alternative.name;
                rows += QStringList{formula.key, formula.base, herb.name, herb.written,
                                    herb.span ? QString::number(herb.span->line + 1) : QString(),
                                    herb.adjunct ? QStringLiteral("用法") : QString(), alternatives.join(u'、')}
                            .join(u'\t')
                        + u'\n';
            }
        csv = rows.toUtf8();
    } else {
        csv = Composition::Csv(table).toUtf8();
    }
    QFile out;
    if (arguments.isEmpty() ? !out.open(stdout, QIODevice::WriteOnly)
                            : (out.setFileName(arguments.first()), !out.open(QIODevice::WriteOnly))) {
        QTextStream(stderr) << "cannot write " << arguments.value(0, QStringLiteral("standard output")) << '\n';
        return 2;
    }
    out.write(csv);
    QTextStream errors(stderr);
    for (const QString &error : table.errors)
        errors << error << '\n';
    return table.errors.isEmpty() ? 0 : 1;
}
