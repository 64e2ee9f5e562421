// The other names of the formulas (content/formula-names.txt): the names a
// textbook gives a formula beside its title here, which the 方名 drill
// accepts.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace Composition {

// Reads `data` (the form of content/formula-names.txt): a formula's name ->
// its other names. Lines that are not of that form are left out.
QHash<QString, QStringList> ReadOtherNames(const QString &data);

// The built-in table, read once on first use.
const QHash<QString, QStringList> &OtherNames();

} // namespace Composition
