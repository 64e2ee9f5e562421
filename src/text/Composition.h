// What is in each formula (组成): its herbs in standard names, each tied to
// the characters of its own verse that name it, and the formulas a verse
// defines by adding to or taking from another. Read from
// content/composition.txt, whose form is described at its top, and resolved
// against the built-in text; with the names students write for a herb
// (content/synonyms.txt: 别名 and the standard name they stand for).
#pragma once

#include "TextIndex.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Composition {

// Characters of the full text: its line (0-based), the offset in that line
// and how many.
struct Span
{
    int line = -1;
    int column = 0;
    int length = 0;
    bool operator==(const Span &other) const
    {
        return line == other.line && column == other.column && length == other.length;
    }
};

// Characters of a verse that name a formula: this one, or another.
struct Named
{
    Span span;
    QString formula; // its key
};

// Another name a formula's herb is given where textbooks differ: the one
// its source writes (熟地黄 of 金匮肾气丸, 原方干地黄), or another textbook's
// choice (赤芍 of 犀角地黄汤, 或用白芍).
struct Alternative
{
    QString name;
    bool source = false; // the formula's source writes it
    bool operator==(const Alternative &other) const { return name == other.name && source == other.source; }
};

struct Herb
{
    QString name;    // the standard name, as a current textbook writes it
    QString written; // the verse's characters for it; empty when the verse does not name it
    std::optional<Span> span; // always in the formula's own verse
    // From the source's directions, not its list of ingredients: what it is
    // decocted or taken with (生姜、大枣 of 平胃散, 乌梅 of 二陈汤). A formula
    // built on this one does not inherit it.
    bool adjunct = false;
    QList<Alternative> alternatives; // of this formula only
    // As a reader is shown it: 熟地黄（原方干地黄）, 赤芍（或用白芍）.
    QString Shown() const;
};

struct Formula
{
    QString name;     // e.g. 六君子汤
    QString key;      // its group's name and its own: 补益之剂/六君子汤
    QString category; // its group (a derived formula: that of the verse it is in)
    bool added = false;   // in the 增辑 part of its category
    QString number;       // as on its title line (of the formula whose verse defines it)
    int text = -1;        // the formula of the text whose verse names it (in TextIndex order)
    bool inVerseOf = false; // defined in the verse of another formula (`text`), not its own
    QString base;         // the key of the formula it builds on, if any
    QList<Herb> herbs;    // all its herbs: the verse's order, then those the verse does not name
    QList<Herb> plus;     // a derived formula: what it adds to its base, and
    QList<Herb> minus;    // what it takes away
    QStringList joined;   // the keys of the formulas whose herbs it takes in whole
    QList<Named> names;   // where its verse's characters name a formula (mostly this one)
    bool Derived() const { return inVerseOf; }
};

// Names students write for a herb (别名), and the standard name (正名) they
// stand for, with the reason.
struct Synonym
{
    QString herb;        // the standard name
    QStringList aliases; // what else is written for it
    QString reason;
};

struct Table
{
    QList<Formula> formulas; // the text's order; each derived one after the formula whose verse defines it
    QStringList errors;      // what in the data could not be resolved, one message each
    QHash<QString, int> byKey;
    TextIndex::Index index;  // of the text the spans lie in
    QString text;
    QList<Synonym> synonyms;             // as the synonyms' file has them
    QHash<QString, QStringList> byAlias; // 别名 -> the standard names it stands for (芍药: 白芍, 赤芍)

    const Formula *Find(const QString &key) const
    {
        const auto it = byKey.constFind(key);
        return it == byKey.cend() ? nullptr : &formulas[*it];
    }
};

// Reads `data` (the form of content/composition.txt) against `text`, the
// full text it describes, with `synonyms` (the form of content/synonyms.txt).
Table Read(const QString &data, const QString &text, const QString &synonyms = {});

// The table of the built-in text, read once on first use.
const Table &BuiltIn();

// What a reader shows of `described` (a formula of the text and those its
// verse defines), a line each: 组成：人参、白术、茯苓、炙甘草, then
// 六君子汤：四君子汤加半夏、陈皮（人参、白术、茯苓、炙甘草、半夏、陈皮）;
// each herb as Herb::Shown() gives it.
QStringList Lines(const QList<const Formula *> &described, const Table &table);

// One row per herb of each formula, as the export writes it: the header, then
// the rows, CSV with CRLF line ends. Lines and columns both count from 1, as
// editors and spreadsheets do. Only the formulas of `category` where given.
QString Csv(const Table &table, const QString &category = {});

} // namespace Composition
