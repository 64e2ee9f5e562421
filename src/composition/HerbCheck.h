// Checks a formula's herbs as a student types them from memory: in any
// order, separated by spaces or 、; in standard names, in the verse's own
// shorthand for them, by another name a textbook gives them (the formula's
// alternatives, 干地黄 for 金匮肾气丸's 熟地黄; the synonyms, 山萸肉 for
// 山茱萸, 芍药 for the 白芍 or 赤芍 a formula has), in traditional
// characters or in full pinyin; a formula's name standing for its herbs.
// What is right, what is missing (in standard names) and what was typed
// that the formula has not. What the formula takes from its directions
// (Herb::adjunct, 生姜、大枣 it is decocted with) is right when typed and
// never missing, as a textbook's 组成 leaves it to the 用法.
#pragma once

#include "HerbIndex.h"

#include <functional>

namespace Composition {

struct HerbCheck
{
    QStringList right;   // the formula's herbs typed, in the formula's order
    QStringList missing; // the formula's herbs not typed, in its order, but for its adjuncts
    QStringList extra;   // typed, not the formula's: a herb's standard name, else as typed
    // Each word typed and what it was taken as: a herb's standard name, a
    // formula's, or nothing (an empty string) for a word that names none.
    QList<QPair<QString, QString>> words;
    bool Correct() const { return missing.isEmpty() && extra.isEmpty(); }
    // The rating the check suggests, by the share of herbs recalled (of the
    // formula's and the extra ones typed together): all right 3 (良好), at
    // least half 2 (困难), less than half 1 (重来).
    int Suggested() const;
};

// A word of pinyin, lower case, its tone marks or digits dropped (bái, bai2:
// bai; lǜ, lv: lu); empty for a word with anything else in it.
QString PlainPinyin(const QString &word);

// Checks `typed` against `formula` of `table`; `herbs` is Herbs(table), for
// pinyin; `simplify` turns traditional characters into simplified ones.
HerbCheck Check(const Table &table, const QList<HerbEntry> &herbs, const Formula &formula, const QString &typed,
                const std::function<QString(const QString &)> &simplify = {});

} // namespace Composition
