#include "Finder.h"

#include <algorithm>
#include <map>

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

Finder::Finder(const QString &config)
    : config_(config)
{
}

Finder::~Finder() = default;

const TextIndex::Index &Finder::IndexOf(QStringView text)
{
    if (stale_) {
        index_ = TextIndex::Read(text);
        names_.clear();
        stale_ = false;
    }
    return index_;
}

QStringList Finder::Forms(const QString &query)
{
    if (haveLast_ && query == lastQuery_)
        return lastForms_;
    QStringList forms;
    const QString typed = query.trimmed();
    if (!typed.isEmpty()) {
        forms.append(typed);
        if (typed.size() <= MaxConverted) {
            if (!simplifier_)
                simplifier_ = std::make_unique<Simplifier>(config_);
            const QString simplified = simplifier_->Convert(typed);
            if (simplified != typed && !simplified.trimmed().isEmpty())
                forms.append(simplified);
        }
    }
    haveLast_ = true;
    lastQuery_ = query;
    lastForms_ = forms;
    return forms;
}

const Pinyin::Name &Finder::PinyinName(const QString &name)
{
    auto known = names_.constFind(name);
    if (known == names_.cend())
        known = names_.insert(name, Pinyin::Name(name));
    return *known;
}

QString Finder::CategoryOf(int line) const
{
    const auto after = std::upper_bound(index_.categories.cbegin(), index_.categories.cend(), line,
                                        [](int l, const TextIndex::Category &c) { return l < c.line; });
    return after == index_.categories.cbegin() ? QString() : (after - 1)->name;
}

QList<FindResult> Finder::Search(const QString &query, QStringView text)
{
    const QStringList forms = Forms(query);
    if (forms.isEmpty())
        return {};
    const TextIndex::Index &index = IndexOf(text);

    // Names: exact (0), beginning with the query (1), containing it (2),
    // matching it in pinyin from their start (3) or inside (4).
    QStringList nameForms;
    for (const QString &form : forms) {
        const QString bare = WithoutSpaces(form);
        if (!bare.isEmpty() && !nameForms.contains(bare))
            nameForms.append(bare);
    }
    const std::u32string pinyin = Pinyin::Prepare(query);
    QHash<QString, int> ranks;
    const auto rankOf = [&](const QString &name) {
        const auto known = ranks.constFind(name);
        if (known != ranks.cend())
            return *known;
        int rank = -1;
        for (const QString &form : std::as_const(nameForms)) {
            const int r = name == form ? 0 : name.startsWith(form) ? 1 : name.contains(form) ? 2 : -1;
            if (r >= 0 && (rank < 0 || r < rank))
                rank = r;
        }
        if (rank < 0 && !pinyin.empty()) {
            const int start = PinyinName(name).Match(pinyin);
            rank = start < 0 ? -1 : start == 0 ? 3 : 4;
        }
        ranks.insert(name, rank);
        return rank;
    };

    struct Ranked
    {
        int rank;
        int position;
        FindResult result;
    };
    QList<Ranked> named;
    for (int i = 0; i < index.categories.size(); ++i) {
        const TextIndex::Category &category = index.categories[i];
        const int rank = rankOf(category.name);
        if (rank < 0)
            continue;
        FindResult result;
        result.kind = FindResult::Category;
        result.name = result.category = category.name;
        result.top = index.LineStart(category.line);
        result.select = category.nameStart;
        result.selectLength = int(category.name.size());
        named.append({rank, category.nameStart, result});
    }
    for (int i = 0; i < index.formulas.size(); ++i) {
        const TextIndex::Formula &formula = index.formulas[i];
        const int rank = rankOf(formula.name);
        if (rank < 0)
            continue;
        FindResult result;
        result.kind = FindResult::Formula;
        result.name = formula.name;
        result.category = formula.category >= 0 ? index.categories[formula.category].name : QString();
        result.top = index.LineStart(formula.line);
        result.select = formula.nameStart;
        result.selectLength = int(formula.name.size());
        result.formula = i;
        named.append({rank, formula.nameStart, result});
    }
    std::stable_sort(named.begin(), named.end(), [](const Ranked &a, const Ranked &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.position < b.position;
    });

    // Lines holding the characters typed (or their simplified form), in text
    // order, each at its first match. Titles and headings are listed above.
    std::map<int, Span> lineHits;
    for (const QString &form : forms) {
        for (qsizetype at = text.indexOf(form); at >= 0; at = text.indexOf(form, at + 1)) {
            const int line = index.LineAt(int(at));
            const TextIndex::LineKind kind = index.lines[line].kind;
            if (kind == TextIndex::LineKind::Title || kind == TextIndex::LineKind::Heading)
                continue;
            const auto hit = lineHits.find(line);
            if (hit == lineHits.end())
                lineHits.emplace(line, Span{int(at), int(form.size())});
            else if (at < hit->second.start)
                hit->second = Span{int(at), int(form.size())};
        }
    }

    QList<FindResult> results;
    const qsizetype total = named.size() + qsizetype(lineHits.size());
    if (total == 0) {
        results.append(FindResult{});
        return results;
    }
    results.reserve(qMin<qsizetype>(total, MaxResults) + 1);
    for (const Ranked &ranked : std::as_const(named)) {
        if (results.size() == MaxResults)
            break;
        results.append(ranked.result);
    }
    for (const auto &[line, span] : lineHits) {
        if (results.size() == MaxResults)
            break;
        FindResult result;
        result.kind = FindResult::Line;
        const int formula = index.FormulaAt(line);
        result.formula = formula;
        result.name = formula >= 0 ? index.formulas[formula].name : QString();
        result.category = CategoryOf(line);
        const int start = index.LineStart(line);
        result.line = text.mid(start, index.lines[line].length).toString();
        result.mark = span.start - start;
        result.markLength = qMin(span.length, index.lines[line].length - result.mark);
        result.top = formula >= 0 ? index.LineStart(index.formulas[formula].line) : start;
        result.select = span.start;
        result.selectLength = span.length;
        results.append(result);
    }
    if (total > results.size()) {
        FindResult more;
        more.kind = FindResult::More;
        more.more = int(total - results.size());
        results.append(more);
    }
    return results;
}

QList<Span> Finder::Occurrences(const QString &query, QStringView text)
{
    const QStringList forms = Forms(query);
    if (forms.isEmpty())
        return {};
    QList<Span> spans;
    for (const QString &form : forms)
        for (qsizetype at = text.indexOf(form); at >= 0; at = text.indexOf(form, at + 1))
            spans.append({int(at), int(form.size())});
    if (spans.isEmpty()) {
        const std::u32string pinyin = Pinyin::Prepare(query);
        if (pinyin.empty())
            return spans;
        const TextIndex::Index &index = IndexOf(text);
        QHash<QString, bool> matches;
        const auto matched = [&](const QString &name) {
            auto known = matches.constFind(name);
            if (known == matches.cend())
                known = matches.insert(name, PinyinName(name).Match(pinyin) >= 0);
            return *known;
        };
        for (const TextIndex::Category &category : index.categories)
            if (matched(category.name))
                spans.append({category.nameStart, int(category.name.size())});
        for (const TextIndex::Formula &formula : index.formulas)
            if (matched(formula.name))
                spans.append({formula.nameStart, int(formula.name.size())});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span &a, const Span &b) { return a.start != b.start ? a.start < b.start : a.length < b.length; });
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}
