// Every herb of the book with the formulas that contain it, and the filter
// the index window finds them by: characters, traditional characters,
// pinyin in full or by initials, as the find takes them.
#pragma once

#include "Composition.h"

#include <functional>

namespace Composition {

struct HerbEntry
{
    QString name;          // the standard name
    QString pinyin;        // its reading, toned: bái zhú
    QList<int> formulas;   // the formulas containing it (in Table::formulas), in the text's order
    QList<QByteArray> toneless; // each character's reading without its tone, for the pinyin filter
    QList<int> forms;      // its processed forms among the entries (甘草: 炙甘草), which count under it
    int formOf = -1;       // the entry it is a processed form of, -1 for none
    QStringList aliases;   // other names students write for it (Table::synonyms)
    QList<QList<QByteArray>> aliasToneless; // each alias's, as `toneless`
};

// The herbs of `table`, in the order of their toneless pinyin.
QList<HerbEntry> Herbs(const Table &table);

// The entries of `herbs` whose name, or another name of which, `query`
// matches (all of them for an empty query): those it names exactly, then those whose name it begins,
// then the others, each in their order. `simplify` turns traditional characters into
// simplified ones; it is asked only for a query with characters in it.
QList<int> Filter(const QList<HerbEntry> &herbs, const QString &query,
                  const std::function<QString(const QString &)> &simplify = {});

// The formulas (in Table::formulas) that contain `herb` (an index in
// `herbs`) or one of its processed forms, in the text's order; a form asks
// for itself alone.
QList<int> FormulasOf(const QList<HerbEntry> &herbs, int herb);

// The formulas (in Table::formulas) that contain every one of the herbs
// `chosen` (indexes in `herbs`), each herb in itself or a processed form of
// it, in the text's order.
QList<int> Containing(const QList<HerbEntry> &herbs, const QList<int> &chosen);

// Whether the herb named `name` is `herbs[herb]` or one of its forms.
bool CountsAs(const QList<HerbEntry> &herbs, int herb, const QString &name);

} // namespace Composition
