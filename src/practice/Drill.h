// Recalling what is in a formula, without widgets: its herbs typed from
// memory (组成), the same filled into its verse one span at a time (填空),
// and its name from its verse and herbs (方名). Each says what was right and
// the rating it suggests; the window shows it and takes the rating.
#pragma once

#include "HerbCheck.h"

namespace Composition {
class Placement;
}

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Practice {

// Characters of a verse line of the formula: where a herb (or its name)
// stands in it.
struct Span
{
    int line = 0;   // among the formula's verse lines
    int column = 0; // in the line, in UTF-16 units
    int length = 0;
    QStringList herbs; // the herbs the characters name, in standard names
    bool operator==(const Span &other) const
    {
        return line == other.line && column == other.column && length == other.length && herbs == other.herbs;
    }
};

using Simplify = std::function<QString(const QString &)>;

// What was done in a drill, to return to it after its rating is taken back.
struct DrillState
{
    QString typed;    // 组成 and 方名: what was checked
    QStringList gaps; // 填空: each gap filled, "" for one shown, in order
    bool done = false;
};

// Where `formula`'s herbs, and its name, stand in the verse of the text's
// formula `inText` as `placement` finds them: a span naming two herbs is one.
struct Marks
{
    QList<Span> herbs;
    QList<Span> names;
};
Marks MarksOf(const Composition::Placement &placement, int inText, const Composition::Formula &formula);

// The herbs of one formula, typed in any order (组成), or into the gaps
// of its verse (填空).
class HerbDrill
{
public:
    // `formula` is in `table`; `herbs` is Composition::Herbs(table); `lines`
    // the formula's verse lines as the text has them, `spans` where its
    // herbs stand in them (none where the verse was changed).
    HerbDrill(const Composition::Table &table, const QList<Composition::HerbEntry> &herbs,
              const Composition::Formula &formula, const QStringList &lines, const QList<Span> &spans,
              Simplify simplify = {});

    const Composition::Formula &Formula() const { return formula_; }
    const QStringList &Lines() const { return lines_; }
    const QList<Span> &Spans() const { return spans_; }

    // 组成: what `typed` names so far (the formula's herbs, in its order),
    // to tick them as they are typed; then the check, on Enter.
    QStringList Named(const QString &typed) const;
    const Composition::HerbCheck &Check(const QString &typed);

    // 填空: the spans hidden, filled one by one, first to last.
    int NextGap() const;            // the next span to fill, -1 when every one is shown
    bool Fill(const QString &typed); // fills it: right when `typed` names its herbs
    void Give();                     // shows it, not recalled
    enum class Gap { Hidden, Right, Wrong, Given };
    Gap GapState(int span) const { return gaps_.value(span).state; }
    QString GapTyped(int span) const { return gaps_.value(span).typed; }
    // The herbs what was typed into it was read as (黄芩 for `huangqin`).
    QStringList GapRead(int span) const { return gaps_.value(span).read; }

    // Whether the drill is done (checked, or every gap shown), and the rating
    // it suggests then, by the share recalled: all 良好 (3), at least half
    // 困难 (2), less than half 重来 (1).
    bool Done() const;
    int Suggested() const;
    // Of the gaps: how many right.
    int GapsRight() const;
    // What the check found (组成).
    const Composition::HerbCheck &Result() const { return result_; }
    bool Checked() const { return checked_; }
    // Back to the start: nothing typed, every gap hidden.
    void Reset();

private:
    const Composition::Table &table_;
    const QList<Composition::HerbEntry> &herbs_;
    Composition::Formula formula_;
    QStringList lines_;
    QList<Span> spans_;
    Simplify simplify_;
    Composition::HerbCheck result_;
    bool checked_ = false;
    struct GapShown
    {
        Gap state = Gap::Hidden;
        QString typed;
        QStringList read;
    };
    QList<GapShown> gaps_;
};

// The formula's name, from its verse (the name hidden where it stands) and
// its herbs. Right as a textbook would take it: the name, its other names,
// the verse's own characters for it, and the name or another name without
// the 汤, 丸, 散, 饮 or 丹 it ends in where no other formula of the book is
// then named alike; in characters, simplified or traditional, or in full
// pinyin with or without tones.
class NameDrill
{
public:
    // `formula` of `table`; `lines` its verse, `names` where the verse names it.
    NameDrill(const Composition::Table &table, const Composition::Formula &formula, const QStringList &lines,
              const QList<Span> &names, Simplify simplify = {});

    const QString &Name() const { return name_; }
    const QStringList &Lines() const { return lines_; }
    // Where the verse names the formula: hidden until the check.
    const QList<Span> &Names() const { return names_; }
    // What is taken as the name, in characters, the name first; and the
    // same in toneless pinyin.
    const QStringList &Accepted() const { return accepted_; }
    const QStringList &Spelled() const { return spelled_; }

    // Right when `typed`, spaces and punctuation aside, is one of them.
    bool Check(const QString &typed);
    bool Checked() const { return checked_; }
    bool Right() const { return right_; }
    QString Typed() const { return typed_; }
    bool Done() const { return checked_; }
    // 良好 (3) when right, else 重来 (1).
    int Suggested() const { return right_ ? 3 : 1; }
    void Reset();

private:
    QString name_;
    QStringList lines_;
    QList<Span> names_;
    Simplify simplify_;
    QStringList accepted_, spelled_;
    bool checked_ = false, right_ = false;
    QString typed_;
};

} // namespace Practice
