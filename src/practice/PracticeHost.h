// What the practice window's views (the verse, the ratings) ask of the
// window that hosts them: the text read again before an action, the whole
// window shown anew after one, the drill shown, and what is said to a
// screen reader. PracticeWindow is the one host.
#pragma once

#include <QString>

class DrillPane;
class QLineEdit;
namespace Composition {
class Placement;
}

class PracticeHost
{
public:
    // Reads the text again if it changed; false when there is no formula to
    // act on (none in the text, or the one shown is gone).
    virtual bool Sync() = 0;
    // Everything shown again as the session has it.
    virtual void Show() = 0;
    // Turns to the text's formula `formula`, and shows it.
    virtual void Load(int formula) = 0;
    // After the session turned to a formula, or to the same one anew: its
    // drill set up, nothing of before kept.
    virtual void Turned() = 0;
    // Every line shown, or the drill done.
    virtual bool Complete() const = 0;
    // The rating that what was typed suggests, 1 to 3.
    virtual int SuggestedRating() const = 0;
    // The drill of a kind other than the verse.
    virtual DrillPane *Drill() const = 0;
    // Whether `placement` (of the box's text) has the formula shown where the
    // session has it: the text was not edited since it was placed.
    virtual bool Placed(const Composition::Placement &placement) const = 0;
    // `typed` in simplified characters.
    virtual QString Simplified(const QString &typed) = 0;
    // The field that typing goes to: the verse's, or the drill's.
    virtual QLineEdit *ActiveField() const = 0;
    // The verse's zoom, and the drills', in percent.
    virtual int ZoomPercent() const = 0;

    // The ratings: shown, the focus on the suggested one, what is said of
    // them once they are due, the last one taken back.
    virtual bool RatingsShown() const = 0;
    virtual void FocusRating() = 0;
    virtual QString RateNow() const = 0;
    virtual void UndoRating() = 0;
    // After a rating: the focus in the field where it takes typing, else on
    // the next formula's button.
    virtual void FocusOnward() = 0;

    // The formula shown, as a screen reader is told it: its name and place.
    virtual QString Heading() const = 0;
    // The drill's clue, after a period; empty in 背诵 and 组成.
    virtual QString DrillClue() const = 0;
    // Says `message` to a screen reader.
    virtual void Announce(const QString &message) = 0;

protected:
    ~PracticeHost() = default;
};
