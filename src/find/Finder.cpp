#include "Finder.h"

#include "HerbIndex.h"
#include "Placement.h"

#include "Readings.h"

#include <QTextDocument>

#include <algorithm>

namespace {

// Longer queries are not converted to simplified characters: no name or
// line of the text is that long, and converting a long paste takes time.
constexpr qsizetype MaxConverted = 1024;

QString WithoutSpaces(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            result.append(c);
    return result;
}

} // namespace

Finder::Finder(const QTextDocument *document, const QString &config)
    : document_(document)
    , config_(config)
{
}

Finder::~Finder() = default;

void Finder::SetStale()
{
    stale_ = true;
    scan_.reset();
}

QList<Span> Finder::PinyinPlaces(const QString &text, const std::u32string &query)
{
    QList<Span> places;
    // Two syllables are two letters at least.
    if (query.size() < 2 || !std::all_of(query.cbegin(), query.cend(), [](char32_t c) { return c >= U'a' && c <= U'z'; }))
        return places;
    const TextIndex::Index &index = IndexOf(text);
    const QList<QList<int>> &readings = LineReadings(text);
    // Whether the toneless `syllable` is the query's next part at `at`.
    const auto spells = [&query](const QByteArray &syllable, std::size_t at) {
        if (syllable.isEmpty() || at + syllable.size() > query.size())
            return false;
        for (qsizetype k = 0; k < syllable.size(); ++k)
            if (char32_t(syllable[k]) != query[at + k])
                return false;
        return true;
    };
    for (qsizetype l = 0; l < index.lines.size(); ++l) {
        const QList<int> &line = readings[l];
        const QStringView content = QStringView(text).mid(index.lines[l].start, index.lines[l].length);
        // The length of the character at `i`: a surrogate pair is one.
        const auto width = [&content](qsizetype i) {
            return content[i].isHighSurrogate() && i + 1 < content.size() && content[i + 1].isLowSurrogate() ? 2 : 1;
        };
        qsizetype unit = 0; // where character `s` begins in the line
        for (qsizetype s = 0; s < line.size(); ++s) {
            std::size_t at = 0;
            qsizetype k = s, end = unit;
            while (k < line.size() && at < query.size() && spells(Readings::Toneless(line[k]), at)) {
                at += Readings::Toneless(line[k]).size();
                end += width(end);
                ++k;
            }
            // Two syllables at least: one is a single character's reading,
            // which the names already answer.
            if (at == query.size() && k - s >= 2) {
                places.append({int(index.lines[l].start + unit), int(end - unit)});
                for (; s + 1 < k; ++s)
                    unit += width(unit);
            }
            unit += width(unit);
        }
    }
    return places;
}

const TextIndex::Index &Finder::IndexOf(QStringView text)
{
    if (stale_) {
        index_ = TextIndex::Read(text);
        names_.clear();
        lineReadings_.clear();
        stale_ = false;
    }
    return index_;
}

const TextIndex::Index &Finder::Index()
{
    return stale_ ? IndexOf(document_->toPlainText()) : index_;
}

QStringList Finder::Forms(const QString &query)
{
    QStringList forms;
    const QString typed = query.trimmed();
    if (typed.isEmpty())
        return forms;
    forms.append(typed);
    if (typed.size() <= MaxConverted) {
        if (!simplifier_)
            simplifier_ = std::make_unique<Simplifier>(config_);
        const QString simplified = simplifier_->Convert(typed);
        if (simplified != typed && !simplified.trimmed().isEmpty())
            forms.append(simplified);
    }
    return forms;
}

const Pinyin::Name &Finder::PinyinName(const QString &name)
{
    auto known = names_.constFind(name);
    if (known == names_.cend()) {
        QList<QByteArray> context;
        for (const int syllable : ContextReadings(name))
            context.append(Readings::Toneless(syllable));
        known = names_.insert(name, Pinyin::Name(name, context));
    }
    return *known;
}

QList<int> Finder::ContextReadings(QStringView line)
{
    QList<int> readings;
    for (const Readings::Reading &reading : Readings::OfLine(line))
        readings.append(reading.syllable);
    return readings;
}

const QList<QList<int>> &Finder::LineReadings(const QString &text)
{
    const TextIndex::Index &index = IndexOf(text); // forgets them if the text changed
    if (lineReadings_.isEmpty()) {
        lineReadings_.reserve(index.lines.size());
        for (const TextIndex::Line &line : index.lines)
            lineReadings_.append(ContextReadings(QStringView(text).mid(line.start, line.length)));
    }
    return lineReadings_;
}

QString Finder::CategoryOf(int line) const
{
    const int category = index_.CategoryAt(line);
    return category < 0 ? QString() : index_.categories[category].name;
}

QList<FindResult> Finder::Search(const QString &query)
{
    return ScanFor(query).results;
}

QList<Span> Finder::Occurrences(const QString &query)
{
    return ScanFor(query).places;
}

QList<Finder::HerbPlace> Finder::HerbPlaces(const QString &name)
{
    // Only a name at least two characters long that some formula has, or
    // another name of one (山萸肉 for 山茱萸): the table is read on the
    // first such query, not before.
    if (name.size() < 2 || name.size() > 8)
        return {};
    static const QSet<QString> herbs = [] {
        QSet<QString> names;
        for (const Composition::Formula &formula : Composition::BuiltIn().formulas)
            for (const Composition::Herb &herb : formula.herbs)
                names.insert(herb.name);
        return names;
    }();
    const QStringList standard = herbs.contains(name) ? QStringList{name} : Composition::BuiltIn().byAlias.value(name);
    if (standard.isEmpty())
        return {};
    const Composition::Placement &placement = Composition::PlacementOf(document_);
    QList<HerbPlace> found;
    QSet<int> seen;
    // Not where a verse names a formula whole (四物 for its four herbs):
    // those characters are a formula's name.
    const auto namesFormula = [](const Composition::Formula &formula, const Composition::Span &span) {
        return std::any_of(formula.names.cbegin(), formula.names.cend(),
                           [&span](const Composition::Named &named) { return named.span == span; });
    };
    for (const Composition::Formula &formula : Composition::BuiltIn().formulas)
        for (const Composition::Herb &herb : formula.herbs)
            if (standard.contains(herb.name) && herb.span && herb.written != name && !namesFormula(formula, *herb.span))
                if (const auto at = placement.Where(*herb.span); at && !seen.contains(*at)) {
                    seen.insert(*at);
                    const auto there = placement.At(*at);
                    found.append({{*at, herb.span->length}, herb.written, there ? there->herbs : QStringList{herb.name}});
                }
    return found;
}

QStringList Finder::HerbsSpelled(const std::u32string &query)
{
    if (query.size() < 2 || !std::all_of(query.cbegin(), query.cend(), [](char32_t c) { return c >= U'a' && c <= U'z'; }))
        return {};
    // Every herb's name by its reading, made on the first such query.
    static const QMultiHash<QString, QString> spelled = [] {
        QMultiHash<QString, QString> byReading;
        for (const Composition::HerbEntry &herb : Composition::Herbs(Composition::BuiltIn())) {
            QString reading;
            for (const QByteArray &syllable : herb.toneless)
                reading += QString::fromLatin1(syllable);
            byReading.insert(reading, herb.name);
        }
        return byReading;
    }();
    return spelled.values(QString::fromStdU32String(query));
}

const Finder::Scan &Finder::ScanFor(const QString &query)
{
    if (scan_ && scan_->query == query)
        return *scan_;
    scan_ = Scan{query, {}, {}};
    const QStringList forms = Forms(query);
    if (forms.isEmpty())
        return *scan_;
    const std::u32string pinyin = Pinyin::Prepare(query);
    const QString text = document_->toPlainText();
    const TextIndex::Index &index = IndexOf(text);

    // Names: exact (0), beginning with the query (1), containing it (2),
    // matching it in pinyin as they are read from their start (3) or inside
    // (4), or only through another reading of a character, from their start
    // (5) or inside (6).
    QStringList nameForms;
    for (const QString &form : forms) {
        const QString bare = WithoutSpaces(form);
        if (!bare.isEmpty() && !nameForms.contains(bare))
            nameForms.append(bare);
    }
    struct Rank
    {
        int rank = -1;
        Pinyin::Matched matched; // for a pinyin match
    };
    QHash<QString, Rank> ranks;
    const auto rankOf = [&](const QString &name) {
        const auto known = ranks.constFind(name);
        if (known != ranks.cend())
            return *known;
        Rank rank;
        for (const QString &form : std::as_const(nameForms)) {
            const int r = name == form ? 0 : name.startsWith(form) ? 1 : name.contains(form) ? 2 : -1;
            if (r >= 0 && (rank.rank < 0 || r < rank.rank))
                rank.rank = r;
        }
        if (rank.rank < 0 && !pinyin.empty()) {
            const Pinyin::Name &reading = PinyinName(name);
            for (const bool inContext : {true, false}) {
                rank.matched = reading.Match(pinyin, inContext);
                if (rank.matched.Found()) {
                    rank.rank = (inContext ? 3 : 5) + (rank.matched.start > 0);
                    break;
                }
            }
        }
        ranks.insert(name, rank);
        return rank;
    };
    struct Ranked
    {
        int rank;
        FindResult result;
    };
    QList<Ranked> named;
    const auto addNamed = [&](FindResult::Kind kind, const QString &name, const QString &category, int line,
                              int nameStart) {
        const Rank rank = rankOf(name);
        if (rank.rank < 0)
            return;
        FindResult result{kind, name, category, {}, 0, 0, index.LineStart(line), nameStart, int(name.size()), 0, {}};
        if (rank.matched.Found()) {
            // The characters that the pinyin matched, marked in the name.
            const QList<uint> characters = name.toUcs4();
            for (int k = 0; k < rank.matched.start + rank.matched.length; ++k)
                (k < rank.matched.start ? result.mark : result.markLength) += QChar::requiresSurrogates(characters[k]) ? 2 : 1;
        }
        named.append({rank.rank, result});
    };
    for (const TextIndex::Category &category : index.categories)
        addNamed(FindResult::Category, category.name, category.name, category.line, category.nameStart);
    for (const TextIndex::Formula &formula : index.formulas)
        addNamed(FindResult::Formula, formula.name,
                 formula.category >= 0 ? index.categories[formula.category].name : QString(), formula.line,
                 formula.nameStart);
    std::stable_sort(named.begin(), named.end(), [](const Ranked &a, const Ranked &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.result.select < b.result.select;
    });

    // Every place of the characters typed (or their simplified form), each
    // search going on after the place found: overlapping places of a long
    // query in repetitive text would cost its length at every character.
    QList<Span> &places = scan_->places;
    // A herb's name in full pinyin finds the places its characters do, the
    // verses' shorthands for it among them (baizhu, as 白术, finds the 术 of
    // 四君子汤); the names are matched by the pinyin itself.
    QStringList placeForms = forms, herbForms = nameForms;
    for (const QString &herb : HerbsSpelled(pinyin)) {
        if (!placeForms.contains(herb))
            placeForms.append(herb);
        if (!herbForms.contains(herb))
            herbForms.append(herb);
    }
    for (const QString &form : std::as_const(placeForms))
        for (qsizetype at = text.indexOf(form); at >= 0; at = text.indexOf(form, at + form.size()))
            places.append({int(at), int(form.size())});
    // A herb's standard name finds the verses that name it in any written
    // form: 白术 finds the 术 of 四君子汤.
    QHash<int, QString> herbNotes; // a shorthand's place -> "术（白术）"
    for (const QString &form : std::as_const(herbForms))
        for (const HerbPlace &herb : HerbPlaces(form)) {
            places.append(herb.span);
            herbNotes.insert(herb.span.start, QStringLiteral("%1（%2）").arg(herb.written, herb.herbs.join(u'、')));
        }
    std::sort(places.begin(), places.end(),
              [](const Span &a, const Span &b) { return a.start != b.start ? a.start < b.start : a.length < b.length; });
    places.erase(std::unique(places.begin(), places.end()), places.end());

    // The lines holding them, in text order, each at its first place; only
    // as many as can be listed are made, the others counted. Titles and
    // headings are among the names.
    QList<FindResult> lines;
    qsizetype lineCount = 0;
    int lastLine = -1;
    const auto addLines = [&](const QList<Span> &at) {
        for (const Span &place : at) {
            const int line = index.LineAt(place.start);
            const TextIndex::LineKind kind = index.lines[line].kind;
            if (line == lastLine || kind == TextIndex::LineKind::Title || kind == TextIndex::LineKind::Heading)
                continue;
            lastLine = line;
            if (named.size() + lineCount++ >= MaxResults)
                continue;
            const int formula = index.FormulaAt(line);
            const int start = index.LineStart(line);
            const int mark = place.start - start;
            lines.append({FindResult::Line, formula >= 0 ? index.formulas[formula].name : QString(),
                          CategoryOf(line), text.mid(start, index.lines[line].length), mark,
                          qMin(place.length, index.lines[line].length - mark),
                          index.LineStart(index.TopLineFor(line)), place.start, place.length, 0,
                          herbNotes.value(place.start)});
        }
    };
    addLines(places);

    // Where the characters occur nowhere, a query in full pinyin finds the
    // lines whose words read that way, after the names; those places and
    // the names matching in pinyin stand for the places.
    if (places.isEmpty()) {
        const QList<Span> read = PinyinPlaces(text, pinyin);
        addLines(read);
        places = read;
        for (const Ranked &ranked : std::as_const(named))
            if (ranked.rank >= 3)
                places.append({ranked.result.select, ranked.result.selectLength});
        std::sort(places.begin(), places.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    }

    QList<FindResult> &results = scan_->results;
    const qsizetype total = named.size() + lineCount;
    if (total == 0) {
        results.append(FindResult{});
        return *scan_;
    }
    for (qsizetype i = 0; i < named.size() && results.size() < MaxResults; ++i)
        results.append(named[i].result);
    for (qsizetype i = 0; i < lines.size() && results.size() < MaxResults; ++i)
        results.append(lines[i]);
    if (total > results.size()) {
        FindResult more;
        more.kind = FindResult::More;
        more.more = int(total - results.size());
        results.append(more);
    }
    return *scan_;
}
