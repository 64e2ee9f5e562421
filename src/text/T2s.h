// Traditional to simplified Chinese without a library: OpenCC's t2s
// conversion over its own dictionaries, compiled in (T2sTable).
#pragma once

#include <QString>

namespace T2s {

// Converts as OpenCC's t2s configuration does: the text is cut into the
// longest phrases of the phrase dictionary and the runs between them; each
// piece is then converted from its start by the longest entry of the phrase
// dictionary, else of the character dictionary, else kept as it is.
QString Convert(const QString &text);

} // namespace T2s
