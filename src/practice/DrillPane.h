// The practice window's drills of what is in a formula: its herbs typed
// (组成) or filled into the gaps of its verse (填空), and its name typed
// from its verse and herbs (方名). A view over Practice::HerbDrill and
// Practice::NameDrill; the window around it takes the rating.
#pragma once

#include "Drill.h"
#include "Store.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
namespace Composition {
class Placement;
}

class DrillPane : public QWidget
{
    Q_OBJECT

public:
    explicit DrillPane(QWidget *parent);

    // The drill of `kind` (not the verse's) for the text's formula `formula`
    // of `placement`, whose verse lines are `lines`, or for the formula with
    // key `derived` that its verse defines; `cloze`: the herbs filled into
    // the verse rather than typed as a list. False, with the reason shown,
    // when the formula has no data to drill.
    bool Load(const Composition::Placement &placement, int formula, const QString &derived, const QStringList &lines,
              Progress::Kind kind, bool cloze, Practice::Simplify simplify);
    void Clear();

    Progress::Kind Kind() const { return kind_; }
    bool Cloze() const { return cloze_; }
    bool Ready() const { return herbs_ || name_; }
    bool Done() const;
    int Suggested() const;
    // The rating as the store records it: herbs (or gaps) in all and right.
    int Items() const;
    int ItemsRight() const;

    // What the user does: Enter in the field, Space in an empty one (填空:
    // the next gap shown), starting again.
    void Enter();
    void GiveGap();
    void Reset();

    // What was done, to come back to after an undo.
    using State = Practice::DrillState;
    State Save() const;
    void Restore(const State &state);

    QLineEdit *Field() const { return field_; }
    // The verse at `percent` of its size, as the verse practice zooms.
    void SetZoom(int percent);
    // The formula's name is hidden while the 方名 drill is not done.
    bool HidesName() const { return kind_ == Progress::Kind::Name && !Done(); }
    // The prompt, as a screen reader hears it on opening.
    QString Prompt() const;
    // What the drill gives to recall from, as a screen reader hears it: in
    // 方名 the herbs and the verse with the name hidden, in 填空 the verse
    // with its gaps; nothing in 组成 (the list is typed from the name).
    QString Clue() const;
    // The check, as a screen reader hears it.
    QString Result() const { return ResultSpoken(); }

signals:
    // Something to say to a screen reader.
    void Said(const QString &message);
    // Done, or started again.
    void Changed();
    // Checked by the user (not restored): `asked` herbs (of the gaps, in
    // 填空) or names, `right` of them.
    void Checked(int asked, int right);

private:
    void Show();
    void Typed(const QString &text);
    // The verse as rich text, each line a paragraph: the herbs' spans marked
    // (组成 done), hidden as gaps (填空), the name hidden (方名).
    QString VerseHtml() const;
    QString VerseSpoken() const;
    QString ResultHtml() const;
    QString ResultSpoken() const;
    // A gap after it was filled or shown, as a screen reader hears it.
    QString GapSpoken(int gap) const;
    // Says Checked() once the drill is done.
    void CountChecked();

    Progress::Kind kind_ = Progress::Kind::Composition;
    bool cloze_ = false;
    QList<Composition::HerbEntry> herbList_; // made on first use
    std::optional<Practice::HerbDrill> herbs_;
    std::optional<Practice::NameDrill> name_;
    const Composition::Formula *own_ = nullptr; // the formula drilled, in the built-in data
    QString checkedText_;                        // 组成: the list as it was checked
    QStringList lastNamed_; // ticked as typed
    int percent_ = 100;

    QLabel *prompt_;
    QLabel *verse_;
    QLabel *herbsShown_; // 方名: the formula's herbs
    QLabel *ticks_;
    QLineEdit *field_;
    QLabel *result_;
};
