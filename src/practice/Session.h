// A sitting of the practice, without widgets: the formula shown, read from
// the text as it stands (edits included), its verse lines and their checks,
// what is recalled of it (its verse, herbs or name), today's review, the
// sitting's ratings and their undo, and the clock of time spent. The
// practice window is a view over it.
#pragma once

#include "Drill.h"
#include "Recitation.h"
#include "TextIndex.h"
#include "Tracker.h"

#include <QElapsedTimer>
#include <QSet>

#include <array>

#include <optional>

class QTextDocument;

namespace Practice {

struct Line
{
    QString text;
    bool shown = false;
    std::optional<Recitation::Check> check; // set when it was typed
    bool given = false;  // shown by an empty Enter: not recalled
    bool hinted = false; // its first characters shown (首字): not recalled
};

// The formulas the book's verses define on others (附方), as today's review
// takes them: each with the formula whose verse it is in.
QList<Progress::Formula> DerivedFormulas();

class Session
{
public:
    // Reads formulas from `text`; ratings go to `progress`.
    Session(const QTextDocument *text, Progress::Tracker *progress);

    // The text changed: read again at the next Sync().
    void TextChanged() { stale_ = true; }
    // Reads the text again if it changed, finding the formula shown where
    // it now is; false when there is none to act on (none in the text, or
    // the one shown is gone). `linesChanged`: the verse's text changed.
    bool Sync(bool *linesChanged = nullptr);
    const TextIndex::Index &Index() const { return index_; }

    // The formula shown, in Index(); -1 for none.
    int Formula() const { return formula_; }
    bool Showing() const { return formula_ >= 0 && !gone_; }
    // The formula drilled: the text's, or one its verse defines (附方:
    // 六君子汤 in 四君子汤's verse), whose 组成 and 方名 are cards of their own.
    QString Name() const { return derived_.isEmpty() ? name_ : derived_.section(u'/', -1); }
    // The text's formula, whose verse is shown.
    QString TextName() const { return name_; }
    // The key of the 附方 shown, empty for the text's own formula.
    QString Derived() const { return derived_; }
    int NameStart() const { return nameStart_; }
    // The formula shown was edited out of the text.
    bool Gone() const { return gone_; }
    // Its lasting key; empty when none.
    QString Key() const;
    // The formula of the text nearest to where the one gone was, -1 for none.
    int Nearest() const;
    // Its category, and its place: 补益之剂第 1 方 · 全书第 1 / 307 方.
    QString CategoryName(int formula) const;
    QString Place() const;
    // The formula in the text with lasting key `key`, or -1; for a 附方's
    // key, the one whose verse defines it.
    int FormulaOf(const QString &key) const;

    // Shows the formula `formula` of Index(), its lines hidden, its clock at 0.
    void Load(int formula);
    // The one holding text offset `position`, else the next; false for none.
    bool OpenAt(int position);
    bool OpenKey(const QString &key);
    // One on (+1) or back (-1); false at either end.
    bool Step(int direction);

    // What is recalled: the drill of the formula shown, and outside today's
    // review the user's choice; 组成 by filling the verse's gaps.
    Progress::Kind Kind() const { return kind_; }
    Progress::Kind Chosen() const { return chosen_; }
    // False during today's review, which shows each card in its own.
    bool Choose(Progress::Kind kind);
    bool Cloze() const { return cloze_; }
    void SetCloze(bool cloze) { cloze_ = cloze; }

    // The verse.
    const QList<Line> &Lines() const { return lines_; }
    // Shows the next hidden line: its index, -1 when none was hidden.
    int RevealNext();
    // Shows every line (the ones it showed, as indexes), or hides them all
    // and begins the formula's count again.
    QList<int> RevealAll(bool shown);
    // 首字 for every hidden line (their indexes).
    QList<int> ShowFirsts();
    // Checks `typed` against the next hidden line, which it shows: its
    // index, -1 when none was hidden. `simplified` is `typed` in simplified
    // characters, where it was converted. An empty `typed` shows it unrecalled.
    int CheckTyped(const QString &typed, const QString &simplified);
    // Every line shown.
    bool VerseComplete() const;
    // The rating the verse suggests, 1 to 3.
    int VerseSuggested() const;
    // The lines recalled, for the log.
    int LinesRight() const;
    int FormulaCorrect() const { return formulaCorrect_; }
    int FormulaChecked() const { return formulaChecked_; }
    // The sitting's counts in the drill shown: of what was asked (verse
    // lines, herbs, names) how many right, and the formulas practised in it.
    int SessionCorrect() const { return sessionCorrect_[int(kind_)]; }
    int SessionChecked() const { return sessionChecked_[int(kind_)]; }
    int Practised() const { return int(practised_[int(kind_)].size()); }
    // The drill of the formula shown was checked: `asked` herbs (or names),
    // `right` of them.
    void CountDrill(int asked, int right);

    // Today's review: its cards one after another, from the first.
    bool OpenQueue(const QList<Progress::Item> &items);
    bool InQueue() const { return inQueue_; }
    const QList<Progress::Item> &Queue() const { return queue_; }
    // After a restore: the sitting's ratings can no longer be taken back,
    // and today's review, if on, is drawn anew. False when it ended.
    bool Restored();

    // Records `rating` of the card shown; `drill` is what was done in its
    // drill, `info` the counts for the log. Then the next card of today's
    // review, or formula of the text. An empty string, or why the rating
    // could not be saved.
    QString Rate(int rating, Progress::ReviewInfo info, const DrillState &drill);
    // A rating of this sitting, with what is needed to return to it.
    struct Taken
    {
        QString review; // its identity in the log
        QString key;
        Progress::Kind kind = Progress::Kind::Verse;
        bool cloze = false;
        DrillState drill;
        int rating = 0;
        QList<Line> lines;
        int formulaCorrect = 0, formulaChecked = 0;
        qint64 spentMs = 0;
        QList<Progress::Item> queue;
        bool inQueue = false;
        bool practised = false; // counted in the sitting before
    };
    const QList<Taken> &Ratings() const { return taken_; }
    // Takes back the last rating and returns to its card as it was rated:
    // the rating taken back, or nothing (`error` says why, if anything went
    // wrong).
    std::optional<Taken> Undo(QString *error);
    // Today's review ended with the last rating: its card stays shown, as
    // rated, and takes no other rating until the sitting moves on (a step,
    // another formula or drill, an undo).
    bool ReviewDone() const { return reviewDone_; }

    // Time on the formula shown counts only while the window is active, ten
    // minutes at most.
    void StartClock();
    void StopClock();
    qint64 TimeSpent() const;

private:
    void Count(bool correct);
    // The text of line `line` of the index.
    QString LineText(int line) const;
    // Shows `key`'s formula (FormulaOf), its 附方 if it is one.
    bool LoadKey(const QString &key);
    // Loads the first card of the queue that the text still has.
    bool LoadQueueHead();
    // Leaves a finished review for the drill the user chose.
    void BackToChoice();

    const QTextDocument *text_;
    Progress::Tracker *progress_;
    TextIndex::Index index_;
    bool stale_ = true;
    int formula_ = -1;
    QString name_; // its name and where its name began, to find it again
    int nameStart_ = 0;
    QString derived_; // the key of the 附方 drilled on its verse, if one is
    bool gone_ = false;
    QList<Line> lines_;
    int formulaCorrect_ = 0, formulaChecked_ = 0;
    // Of each kind: formulas with a line (or herb, or name) typed or rated
    // this sitting, and what was typed, right and in all.
    std::array<QSet<QString>, Progress::KindCount> practised_;
    std::array<int, Progress::KindCount> sessionCorrect_{}, sessionChecked_{};
    Progress::Kind kind_ = Progress::Kind::Verse;
    Progress::Kind chosen_ = Progress::Kind::Verse;
    bool cloze_ = false;
    QList<Progress::Item> queue_; // today's review left, the one shown first
    bool inQueue_ = false;
    bool reviewDone_ = false;
    QList<Taken> taken_;
    QElapsedTimer activeFor_; // since the window last became active, on the formula shown
    qint64 spentMs_ = 0;      // on the formula shown, before that
    bool active_ = false;
};

} // namespace Practice
