#include "Drill.h"

#include "Placement.h"
#include "FormulaNames.h"
#include "Readings.h"
#include "Recitation.h"

#include <QSet>

#include <algorithm>

namespace Practice {

namespace {

// The characters that count, for comparing names: no spaces or punctuation.
QString Bare(const QString &text)
{
    QString bare;
    for (const char32_t c : text.toUcs4())
        if (Recitation::Counts(c))
            bare += QString::fromUcs4(&c, 1);
    return bare;
}

// What a formula's name may end in, and how each is read.
const QString Endings = QStringLiteral("汤丸散饮丹");

// A name ending in one of them, with at least two characters before it.
bool HasEnding(const QString &name)
{
    return name.size() > 2 && Endings.contains(name.back());
}

// The toneless syllables of `name` read as one word; empty where a
// character has no reading.
QStringList SyllablesOf(const QString &name)
{
    QStringList syllables;
    for (const Readings::Reading &reading : Readings::OfLine(name)) {
        if (reading.syllable < 0)
            return {};
        syllables << QString::fromLatin1(Readings::Toneless(reading.syllable));
    }
    return syllables;
}

// Every name of the book's formulas, and their forms without an ending, in
// characters and spelled, each with the formulas (by name) that have it.
struct NameBook
{
    QHash<QString, QSet<QString>> names, stems, spelledStems;
};

const NameBook &NameBookOf(const Composition::Table &table)
{
    static const Composition::Table *made = nullptr;
    static NameBook book;
    if (made == &table)
        return book;
    made = &table;
    book = {};
    for (const Composition::Formula &formula : table.formulas)
        for (const QString &name : QStringList{formula.name} + Composition::OtherNames().value(formula.name)) {
            book.names[name].insert(formula.name);
            const QString stem = HasEnding(name) ? name.chopped(1) : name;
            book.stems[stem].insert(formula.name);
            QStringList syllables = SyllablesOf(name);
            if (HasEnding(name) && !syllables.isEmpty())
                syllables.removeLast();
            if (!syllables.isEmpty())
                book.spelledStems[syllables.join(QString())].insert(formula.name);
        }
    return book;
}

// By the share recalled: all 良好 (3), at least half 困难 (2), less 重来 (1).
int SuggestedFor(qsizetype right, qsizetype all)
{
    return right == all ? 3 : 2 * right >= all ? 2 : 1;
}

} // namespace

Marks MarksOf(const Composition::Placement &placement, int inText, const Composition::Formula &formula)
{
    Marks marks;
    const TextIndex::Index &index = placement.Index();
    if (inText < 0 || inText >= index.formulas.size())
        return marks;
    const QList<int> &verses = index.formulas[inText].verses;
    const auto place = [&](const Composition::Span &span) -> std::optional<Span> {
        const std::optional<int> at = placement.Where(span);
        if (!at)
            return std::nullopt;
        const int line = index.LineAt(*at);
        const qsizetype k = verses.indexOf(line);
        if (k < 0)
            return std::nullopt;
        return Span{int(k), *at - index.LineStart(line), span.length, {}};
    };
    for (const Composition::Herb &herb : formula.herbs) {
        if (!herb.span)
            continue;
        const std::optional<Span> span = place(*herb.span);
        if (!span)
            continue;
        const auto same = std::find_if(marks.herbs.begin(), marks.herbs.end(), [&span](const Span &s) {
            return s.line == span->line && s.column == span->column && s.length == span->length;
        });
        if (same != marks.herbs.end()) {
            same->herbs << herb.name;
        } else {
            marks.herbs << *span;
            marks.herbs.last().herbs << herb.name;
        }
    }
    std::sort(marks.herbs.begin(), marks.herbs.end(), [](const Span &a, const Span &b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    for (const Composition::Named &named : formula.names)
        if (named.formula == formula.key)
            if (const std::optional<Span> span = place(named.span))
                marks.names << *span;
    return marks;
}

HerbDrill::HerbDrill(const Composition::Table &table, const QList<Composition::HerbEntry> &herbs,
                     const Composition::Formula &formula, const QStringList &lines, const QList<Span> &spans,
                     Simplify simplify)
    : table_(table)
    , herbs_(herbs)
    , formula_(formula)
    , lines_(lines)
    , spans_(spans)
    , simplify_(std::move(simplify))
{
    Reset();
}

void HerbDrill::Reset()
{
    result_ = {};
    checked_ = false;
    gaps_ = QList<GapShown>(spans_.size());
}

QStringList HerbDrill::Named(const QString &typed) const
{
    return Composition::Check(table_, herbs_, formula_, typed, simplify_).right;
}

const Composition::HerbCheck &HerbDrill::Check(const QString &typed)
{
    result_ = Composition::Check(table_, herbs_, formula_, typed, simplify_);
    checked_ = true;
    return result_;
}

int HerbDrill::NextGap() const
{
    for (int i = 0; i < gaps_.size(); ++i)
        if (gaps_[i].state == Gap::Hidden)
            return i;
    return -1;
}

bool HerbDrill::Fill(const QString &typed)
{
    const int gap = NextGap();
    if (gap < 0)
        return false;
    if (typed.trimmed().isEmpty()) {
        Give();
        return false;
    }
    // Right when what was typed names every herb the gap's characters
    // name, and nothing the formula has not: the verse's own characters,
    // the standard names, traditional characters or pinyin alike.
    const Composition::HerbCheck check = Composition::Check(table_, herbs_, formula_, typed, simplify_);
    const QStringList &wanted = spans_[gap].herbs;
    const bool right = !wanted.isEmpty() && check.extra.isEmpty()
                       && std::all_of(wanted.cbegin(), wanted.cend(),
                                      [&check](const QString &herb) { return check.right.contains(herb); })
                       && std::all_of(check.right.cbegin(), check.right.cend(),
                                      [&wanted](const QString &herb) { return wanted.contains(herb); });
    gaps_[gap] = {right ? Gap::Right : Gap::Wrong, typed.trimmed(), check.right + check.extra};
    return right;
}

void HerbDrill::Give()
{
    const int gap = NextGap();
    if (gap >= 0)
        gaps_[gap] = {Gap::Given, QString(), QStringList()};
}

bool HerbDrill::Done() const
{
    return checked_ || (!spans_.isEmpty() && NextGap() < 0);
}

int HerbDrill::GapsRight() const
{
    return int(std::count_if(gaps_.cbegin(), gaps_.cend(), [](const GapShown &g) { return g.state == Gap::Right; }));
}

int HerbDrill::Suggested() const
{
    if (checked_)
        return result_.Suggested();
    return SuggestedFor(GapsRight(), gaps_.size());
}

NameDrill::NameDrill(const Composition::Table &table, const Composition::Formula &formula, const QStringList &lines,
                     const QList<Span> &names, Simplify simplify)
    : name_(formula.name)
    , lines_(lines)
    , names_(names)
    , simplify_(std::move(simplify))
{
    const NameBook &book = NameBookOf(table);
    const QSet<QString> self{name_};
    // Whether `owners` (of a form) leave no other formula.
    const auto alone = [&self](const QSet<QString> &owners) { return owners.isEmpty() || owners == self; };
    const auto accept = [this](const QString &written, const QString &spelled) {
        if (!written.isEmpty() && !accepted_.contains(written))
            accepted_ << written;
        if (!spelled.isEmpty() && !spelled_.contains(spelled))
            spelled_ << spelled;
    };
    for (const QString &name : QStringList{name_} + Composition::OtherNames().value(name_)) {
        const QStringList syllables = SyllablesOf(name);
        accept(name, syllables.join(QString()));
        if (HasEnding(name)) {
            const QString stem = name.chopped(1);
            const QString spelled = syllables.mid(0, syllables.size() - 1).join(QString());
            if (alone(book.stems.value(stem)) && alone(book.names.value(stem)))
                accept(stem, alone(book.spelledStems.value(spelled)) ? spelled : QString());
        }
    }
    // The verse's own characters for it, where they are more than one.
    for (const Span &span : names_) {
        const QString written = Bare(lines_.value(span.line).mid(span.column, span.length));
        if (written.size() >= 2)
            accept(written, SyllablesOf(written).join(QString()));
    }
}

bool NameDrill::Check(const QString &typed)
{
    typed_ = typed.trimmed();
    const QString bare = Bare(typed_);
    const QString plain = Composition::PlainPinyin(bare);
    right_ = !bare.isEmpty()
             && (accepted_.contains(bare) || (simplify_ && accepted_.contains(simplify_(bare)))
                 || (!plain.isEmpty() && spelled_.contains(plain)));
    checked_ = true;
    return right_;
}

void NameDrill::Reset()
{
    checked_ = right_ = false;
    typed_.clear();
}

} // namespace Practice
