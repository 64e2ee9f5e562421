#include "Session.h"

#include "Composition.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace Practice {

QList<Progress::Formula> DerivedFormulas()
{
    const Composition::Table &table = Composition::BuiltIn();
    QList<Progress::Formula> derived;
    for (const Composition::Formula &formula : table.formulas)
        if (formula.Derived() && formula.text >= 0 && formula.text < table.index.formulas.size())
            derived.append({formula.key, formula.name, std::max(0, table.index.formulas[formula.text].category),
                            table.index.Key(formula.text)});
    return derived;
}

Session::Session(const QTextDocument *text, Progress::Tracker *progress)
    : text_(text)
    , progress_(progress)
{
}

bool Session::Sync(bool *linesChanged)
{
    if (linesChanged)
        *linesChanged = false;
    if (!stale_)
        return Showing();
    stale_ = false;
    index_ = TextIndex::Read(text_->toPlainText());
    if (formula_ < 0 && !gone_)
        return false;
    // The formula of the same name nearest to where it was.
    int found = -1, distance = INT_MAX;
    for (int i = 0; i < index_.formulas.size(); ++i) {
        const TextIndex::Formula &formula = index_.formulas[i];
        if (formula.name == name_ && qAbs(formula.nameStart - nameStart_) < distance) {
            found = i;
            distance = qAbs(formula.nameStart - nameStart_);
        }
    }
    if (found < 0) {
        gone_ = true;
        formula_ = -1;
        return false;
    }
    gone_ = false; // back, after an undo say
    formula_ = found;
    nameStart_ = index_.formulas[found].nameStart;
    // Its lines as they are now: a line that changed loses its check.
    const QList<int> &verses = index_.formulas[found].verses;
    QList<Line> lines;
    for (int k = 0; k < verses.size(); ++k) {
        Line line;
        line.text = LineText(verses[k]);
        if (k < lines_.size()) {
            line.shown = lines_[k].shown;
            if (lines_[k].text == line.text) {
                line.check = lines_[k].check;
                line.given = lines_[k].given;
            }
        }
        lines.append(line);
    }
    if (linesChanged)
        *linesChanged = lines.size() != lines_.size()
                        || !std::equal(lines.cbegin(), lines.cend(), lines_.cbegin(),
                                       [](const Line &a, const Line &b) { return a.text == b.text; });
    lines_ = lines;
    return true;
}

QString Session::Key() const
{
    return !Showing() ? QString() : derived_.isEmpty() ? index_.Key(formula_) : derived_;
}

int Session::Nearest() const
{
    return index_.FormulaNear(index_.LineAt(nameStart_));
}

QString Session::CategoryName(int formula) const
{
    const int category = index_.formulas[formula].category;
    return category >= 0 ? index_.categories[category].name : QString();
}

QString Session::Place() const
{
    if (!Showing())
        return {};
    const int category = index_.formulas[formula_].category;
    const int first = category >= 0 ? index_.categories[category].firstFormula : 0;
    return QStringLiteral("%1第 %2 方%3 · 全书第 %4 / %5 方")
        .arg(CategoryName(formula_))
        .arg(formula_ - first + 1)
        .arg(derived_.isEmpty() ? QString() : QStringLiteral("%1之附方").arg(name_))
        .arg(formula_ + 1)
        .arg(index_.formulas.size());
}

int Session::FormulaOf(const QString &key) const
{
    for (int i = 0; i < index_.formulas.size(); ++i)
        if (index_.formulas[i].name == key.section(u'/', -1) && index_.Key(i) == key)
            return i;
    // A 附方: the formula whose verse defines it, by its key in the book.
    const Composition::Table &table = Composition::BuiltIn();
    const Composition::Formula *derived = table.Find(key);
    if (derived && derived->Derived() && derived->text >= 0 && derived->text < table.index.formulas.size())
        return FormulaOf(table.index.Key(derived->text));
    return -1;
}

bool Session::LoadKey(const QString &key)
{
    const int formula = FormulaOf(key);
    if (formula < 0)
        return false;
    Load(formula);
    if (index_.Key(formula) != key)
        derived_ = key;
    return true;
}

QString Session::LineText(int line) const
{
    // A line lies within one block of the document: blocks end where lines do,
    // if not at every place a line does.
    const int start = index_.LineStart(line);
    const QTextBlock block = text_->findBlock(start);
    return block.text().mid(start - block.position(), index_.lines[line].length);
}

void Session::Load(int formula)
{
    formula_ = formula;
    gone_ = false;
    derived_.clear();
    const TextIndex::Formula &f = index_.formulas[formula];
    name_ = f.name;
    nameStart_ = f.nameStart;
    lines_.clear();
    for (const int verse : f.verses)
        lines_.append({LineText(verse), false, std::nullopt, false, false});
    formulaCorrect_ = formulaChecked_ = 0;
    spentMs_ = 0;
    activeFor_.invalidate();
    if (active_)
        activeFor_.start();
}

bool Session::OpenAt(int position)
{
    stale_ = true;
    Sync();
    inQueue_ = false;
    reviewDone_ = false;
    queue_.clear();
    kind_ = chosen_;
    const int formula = index_.FormulaNear(index_.LineAt(position));
    if (formula >= 0) {
        Load(formula);
        return true;
    }
    formula_ = -1;
    gone_ = false;
    lines_.clear();
    return false;
}

bool Session::OpenKey(const QString &key)
{
    stale_ = true;
    Sync();
    if (FormulaOf(key) < 0)
        return false;
    if (reviewDone_)
        BackToChoice();
    LoadKey(key);
    // A 附方 has no verse of its own to recite: its 组成 is drilled.
    if (!derived_.isEmpty() && kind_ == Progress::Kind::Verse && !inQueue_)
        chosen_ = kind_ = Progress::Kind::Composition;
    return true;
}

bool Session::Step(int direction)
{
    if (!Sync())
        return false;
    const int target = formula_ + direction;
    if (target < 0 || target >= index_.formulas.size())
        return false;
    if (reviewDone_)
        BackToChoice();
    Load(target);
    return true;
}

bool Session::Choose(Progress::Kind kind)
{
    if (inQueue_)
        return false;
    reviewDone_ = false;
    chosen_ = kind_ = kind;
    if (kind == Progress::Kind::Verse && !derived_.isEmpty())
        Load(formula_); // the verse it is in
    return true;
}

int Session::RevealNext()
{
    for (int k = 0; k < lines_.size(); ++k)
        if (!lines_[k].shown) {
            lines_[k].shown = true;
            return k;
        }
    return -1;
}

QList<int> Session::RevealAll(bool shown)
{
    QList<int> revealed;
    for (int k = 0; k < lines_.size(); ++k) {
        Line &line = lines_[k];
        if (shown && !line.shown)
            revealed << k;
        line.shown = shown;
        if (!shown) {
            line.check.reset();
            line.given = false;
            line.hinted = false;
        }
    }
    if (!shown)
        formulaCorrect_ = formulaChecked_ = 0; // the formula begun again
    return revealed;
}

QList<int> Session::ShowFirsts()
{
    QList<int> hinted;
    for (int k = 0; k < lines_.size(); ++k)
        if (!lines_[k].shown) {
            lines_[k].hinted = true;
            hinted << k;
        }
    return hinted;
}

int Session::CheckTyped(const QString &typed, const QString &simplified)
{
    const auto next = std::find_if(lines_.begin(), lines_.end(), [](const Line &l) { return !l.shown; });
    if (next == lines_.end())
        return -1;
    next->shown = true;
    if (typed.trimmed().isEmpty()) {
        next->given = true;
        Count(false);
    } else {
        next->check = Recitation::Compare(next->text, typed, simplified);
        Count(next->check->Correct());
    }
    return int(next - lines_.begin());
}

void Session::Count(bool correct)
{
    ++formulaChecked_;
    ++sessionChecked_[int(kind_)];
    formulaCorrect_ += correct;
    sessionCorrect_[int(kind_)] += correct;
    practised_[int(kind_)].insert(Key());
}

void Session::CountDrill(int asked, int right)
{
    sessionChecked_[int(kind_)] += asked;
    sessionCorrect_[int(kind_)] += right;
    practised_[int(kind_)].insert(Key());
}

bool Session::VerseComplete() const
{
    return Showing() && !lines_.isEmpty()
           && std::all_of(lines_.cbegin(), lines_.cend(), [](const Line &l) { return l.shown; });
}

int Session::VerseSuggested() const
{
    const auto missed = std::count_if(lines_.cbegin(), lines_.cend(),
                                      [](const Line &l) { return l.hinted || !(l.check && l.check->Correct()); });
    return missed == 0 ? 3 : missed == 1 ? 2 : 1;
}

int Session::LinesRight() const
{
    return int(std::count_if(lines_.cbegin(), lines_.cend(),
                             [](const Line &l) { return !l.hinted && l.check && l.check->Correct(); }));
}

bool Session::OpenQueue(const QList<Progress::Item> &items)
{
    stale_ = true;
    Sync();
    queue_ = items;
    inQueue_ = true;
    reviewDone_ = false;
    if (!LoadQueueHead()) {
        inQueue_ = false;
        BackToChoice();
        return false;
    }
    return true;
}

bool Session::LoadQueueHead()
{
    while (!queue_.isEmpty()) {
        if (FormulaOf(queue_.first().key) >= 0) {
            kind_ = queue_.first().kind; // each card in its own drill
            LoadKey(queue_.first().key);
            return true;
        }
        queue_.removeFirst(); // no longer in the text
    }
    return false;
}

void Session::BackToChoice()
{
    // Out of today's review, the card shown is the user's own choice again.
    reviewDone_ = false;
    if (kind_ != chosen_) {
        kind_ = chosen_;
        if (Showing() && (derived_.isEmpty() || kind_ == Progress::Kind::Verse))
            Load(formula_);
    }
}

bool Session::Restored()
{
    taken_.clear();
    if (!inQueue_)
        return false;
    stale_ = true;
    Sync();
    queue_ = progress_->Today().items;
    if (LoadQueueHead())
        return true;
    inQueue_ = false;
    BackToChoice();
    return false;
}

QString Session::Rate(int rating, Progress::ReviewInfo info, const DrillState &drill)
{
    // The last card of today's review stays shown as it was rated, and is
    // not rated again: rated twice, it would count twice.
    if (reviewDone_)
        return QStringLiteral("今日复习完成，此方已评过。");
    const QString key = Key();
    const Progress::Kind kind = kind_;
    const bool wasNew = progress_->Card(key, kind).IsNew();
    Taken taken{{}, key, kind, cloze_, drill, rating, lines_, formulaCorrect_, formulaChecked_,
                TimeSpent(), queue_, inQueue_, practised_[int(kind)].contains(key)};
    info.durationMs = taken.spentMs;
    const QString error = progress_->Rate(key, Fsrs::Rating(rating), info, &taken.review, kind);
    if (error.isEmpty()) {
        taken_.append(taken);
        practised_[int(kind)].insert(key); // rated, whether typed or only revealed
    }
    reviewDone_ = false;
    if (inQueue_) {
        const Progress::Item item{key, kind};
        queue_.removeOne(item);
        // A card new or failed: the formula's other cards wait for another
        // day, as today's review draws them.
        if (error.isEmpty() && (wasNew || rating == Fsrs::Again))
            queue_.removeIf([&key, kind](const Progress::Item &other) { return other.key == key && other.kind != kind; });
        if (rating == Fsrs::Again)
            queue_.append(item); // once more at the end of today's review
        if (!LoadQueueHead()) {
            inQueue_ = false;
            reviewDone_ = error.isEmpty();
        }
    } else if (formula_ + 1 < index_.formulas.size()) {
        Load(formula_ + 1);
    }
    return error;
}

std::optional<Session::Taken> Session::Undo(QString *error)
{
    error->clear();
    if (taken_.isEmpty())
        return std::nullopt;
    const Taken taken = taken_.takeLast();
    *error = progress_->Undo(taken.review, taken.key);
    if (!error->isEmpty())
        return std::nullopt;
    stale_ = true;
    Sync();
    queue_ = taken.queue;
    inQueue_ = taken.inQueue;
    reviewDone_ = false;
    kind_ = taken.kind;
    if (!inQueue_)
        chosen_ = kind_;
    if (!taken.practised)
        practised_[int(taken.kind)].remove(taken.key);
    // Back as it was rated: its lines as shown then, where the text still has them.
    if (!LoadKey(taken.key))
        return taken;
    if (taken.lines.size() == lines_.size()) {
        for (int k = 0; k < lines_.size(); ++k)
            if (taken.lines[k].text == lines_[k].text)
                lines_[k] = taken.lines[k];
            else
                lines_[k].shown = true;
        formulaCorrect_ = taken.formulaCorrect;
        formulaChecked_ = taken.formulaChecked;
    } else {
        for (Line &line : lines_)
            line.shown = true;
    }
    spentMs_ = taken.spentMs;
    return taken;
}

void Session::StartClock()
{
    active_ = true;
    if (!activeFor_.isValid() && formula_ >= 0)
        activeFor_.start();
}

void Session::StopClock()
{
    active_ = false;
    if (activeFor_.isValid())
        spentMs_ += activeFor_.elapsed();
    activeFor_.invalidate();
}

qint64 Session::TimeSpent() const
{
    // A formula left open over lunch counts as ten minutes at most.
    constexpr qint64 Most = 10 * 60 * 1000;
    return std::min(Most, spentMs_ + (activeFor_.isValid() ? activeFor_.elapsed() : 0));
}

} // namespace Practice
