// Finding formulas, categories and lines of the full text: by the characters
// typed, by pinyin, and by the simplified form of traditional characters.
#pragma once

#include "Pinyin.h"
#include "Simplifier.h"
#include "TextIndex.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QTextDocument;

struct FindResult
{
    enum Kind { Formula, Category, Line, More, Nothing };

    Kind kind = Nothing;
    QString name;       // the formula's or category's name
    QString category;   // the category it is in
    QString line;       // Line: the text of the line
    int mark = 0;       // Line: where the match is in `line`
    int markLength = 0;
    int top = -1;           // offset of the line to bring to the top of the view
    int select = 0;         // offset and length of the text to select
    int selectLength = 0;
    int more = 0;           // More: how many results were left off
    QString herb;           // Line: found as a herb's shorthand, "术（白术）", "二术（苍术、白术）"
};

// A stretch of the full text: [start, start + length).
struct Span
{
    int start = 0;
    int length = 0;
    friend bool operator==(const Span &a, const Span &b) { return a.start == b.start && a.length == b.length; }
};

// Searches the current text of a document (the full-text box's): it reads
// the text when it needs it and keeps nothing of it but its structure.
class Finder
{
public:
    // At most this many results are listed; a last row tells how many more.
    static constexpr int MaxResults = 200;

    // `config`: the OpenCC configuration for traditional characters.
    explicit Finder(const QTextDocument *document, const QString &config = QStringLiteral("t2s.json"));
    ~Finder();

    // The text changed: it is read again at the next search.
    void SetStale();
    // The structure of the text, read again if the text changed since.
    const TextIndex::Index &Index();

    // The results for `query`, best first: empty for an empty query, a
    // single Nothing row when nothing matches.
    QList<FindResult> Search(const QString &query);

    // Where the query occurs in the text as characters (typed or
    // simplified), in text order; when it does nowhere, the names it matches
    // in pinyin.
    QList<Span> Occurrences(const QString &query);

    bool HasSimplifier() const { return simplifier_ && simplifier_->IsLoaded(); }

private:
    // What one query finds in the text, kept until either changes: it serves
    // the results, the highlights and F3 alike.
    struct Scan
    {
        QString query;
        QList<FindResult> results;
        QList<Span> places; // see Occurrences
    };

    const Scan &ScanFor(const QString &query);
    const TextIndex::Index &IndexOf(QStringView text);
    // The query's literal forms: as typed (trimmed) and in simplified
    // characters if those differ. Empty for a query of spaces.
    QStringList Forms(const QString &query);
    QString CategoryOf(int line) const;
    // The name read for pinyin, kept while the text stays as it is.
    const Pinyin::Name &PinyinName(const QString &name);
    // The places of `text` (the document's) whose characters read as
    // `query` (from Pinyin::Prepare) in full syllables, two or more, in
    // text order.
    QList<Span> PinyinPlaces(const QString &text, const std::u32string &query);
    // The places of the document's text where a verse names the herb
    // `name` (a standard name) otherwise than by that name.
    struct HerbPlace
    {
        Span span;
        QString written;
        QStringList herbs; // all the herbs the characters there name
    };
    QList<HerbPlace> HerbPlaces(const QString &name);
    // The standard names of the herbs whose reading `query` (from
    // Pinyin::Prepare) spells in full, toneless.
    static QStringList HerbsSpelled(const std::u32string &query);
    // Each character's reading in `line` (see Readings::Syllable), -1 for none.
    static QList<int> ContextReadings(QStringView line);
    // Those of every line of `text` (the document's), read on the first
    // pinyin query and kept while the text stays as it is.
    const QList<QList<int>> &LineReadings(const QString &text);

    const QTextDocument *document_;
    QString config_;
    std::unique_ptr<Simplifier> simplifier_;
    TextIndex::Index index_;
    QHash<QString, Pinyin::Name> names_; // formula and category names, for pinyin
    QList<QList<int>> lineReadings_;
    bool stale_ = true;
    std::optional<Scan> scan_;
};
