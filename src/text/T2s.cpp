#include "T2s.h"

#include "T2sTable.h"

#include <QStringView>

#include <algorithm>

namespace T2s {

namespace {

using T2sTable::Dictionary;
using T2sTable::Entry;

QStringView KeyOf(const Entry &entry)
{
    return QStringView(T2sTable::Units + entry.start, entry.keyLength);
}

QStringView ValueOf(const Entry &entry)
{
    return QStringView(T2sTable::Units + entry.start + entry.keyLength, entry.valueLength);
}

// The entry whose key is the longest prefix of `text`, or none.
const Entry *LongestPrefix(const Dictionary &dictionary, QStringView text)
{
    const Entry *begin = dictionary.entries;
    const Entry *end = begin + dictionary.count;
    for (qsizetype length = std::min<qsizetype>(text.size(), dictionary.longestKey); length > 0; --length) {
        const QStringView prefix = text.first(length);
        const Entry *found = std::lower_bound(begin, end, prefix, [](const Entry &entry, QStringView key) {
            return std::lexicographical_compare(KeyOf(entry).begin(), KeyOf(entry).end(), key.begin(), key.end());
        });
        if (found != end && KeyOf(*found) == prefix)
            return found;
    }
    return nullptr;
}

// One character: a surrogate pair counts as one.
qsizetype CharacterLength(QStringView text)
{
    return text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
}

void ConvertPiece(QStringView piece, QString &out)
{
    while (!piece.isEmpty()) {
        const Entry *entry = LongestPrefix(T2sTable::Phrases, piece);
        if (!entry)
            entry = LongestPrefix(T2sTable::Characters, piece);
        const qsizetype length = entry ? entry->keyLength : CharacterLength(piece);
        out += entry ? ValueOf(*entry) : piece.first(length);
        piece = piece.sliced(length);
    }
}

} // namespace

QString Convert(const QString &text)
{
    QString out;
    out.reserve(text.size());
    QStringView rest(text);
    qsizetype run = 0; // characters matched by no phrase, before `rest`
    while (!rest.isEmpty()) {
        const Entry *phrase = LongestPrefix(T2sTable::Phrases, rest);
        if (!phrase) {
            const qsizetype length = CharacterLength(rest);
            run += length;
            rest = rest.sliced(length);
            continue;
        }
        ConvertPiece(QStringView(rest.data() - run, run), out);
        run = 0;
        ConvertPiece(rest.first(phrase->keyLength), out);
        rest = rest.sliced(phrase->keyLength);
    }
    ConvertPiece(QStringView(rest.data() - run, run), out);
    return out;
}

} // namespace T2s
