// Recitation practice: one formula of the full text at a time, its verse
// lines hidden, revealed one by one or recalled by typing them, or what is
// in it recalled. The window is the frame: the formula's title and place,
// the choice of what is recalled, the keys that move between formulas, the
// counts, and what is said to a screen reader; it hosts the views over the
// sitting (Practice::Session): the verse (VerseView), the drills (DrillPane,
// chosen and set up by DrillChoice) and the ratings (RatingBar).
#pragma once

#include "DrillChoice.h"
#include "DrillPane.h"
#include "PracticeHost.h"
#include "RatingBar.h"
#include "Recitation.h"
#include "Session.h"
#include "Simplifier.h"
#include "Tracker.h"
#include "VerseView.h"

#include <QDialog>

#include <memory>
#include <optional>

class Announcer;
namespace Composition {
class Placement;
}
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class PracticeWindow : public QDialog, private PracticeHost
{
    Q_OBJECT

public:
    // `owner`: the window it stands over; `text`: the box it reads formulas
    // from; `progress`: where ratings go.
    PracticeWindow(QWidget *owner, QPlainTextEdit *text, Progress::Tracker *progress);

    // Shows the window on the formula at text offset `position`: the one
    // holding it, else the next one (so on a heading, its category's first).
    void OpenAt(int position);

    // What the user can do, also from the keys and buttons.
    void RevealNext() { verse_->RevealNext(); }
    void RevealAll(bool shown) { verse_->RevealAll(shown); }
    // 首字: the first character of each hidden half-line shown (Ctrl+H); a
    // line so hinted counts as not recalled.
    void ShowFirsts() { verse_->ShowFirsts(); }
    void Step(int direction); // the next (+1) or previous (-1) formula
    void CheckTyped() { verse_->CheckTyped(); } // checks the field against the next hidden line
    void GoToNearest();       // after the formula was edited away
    // Today's review: its formulas one after another, from the first.
    void OpenQueue(const Progress::Queue &queue);
    // Shows the window on the formula with lasting name `key`.
    void OpenKey(const QString &key);
    // Rates the formula shown once all its lines are shown: 1 (again) to 4
    // (easy), then goes on to the next of the queue, or of the text.
    void Rate(int rating) { ratingBar_->Rate(rating); }
    // Takes back the last rating of this session and returns to its formula
    // with its ratings showing; Ctrl+Z, or the button beside the ratings.
    void UndoRating() override { ratingBar_->Undo(); }
    // The rating that what was typed suggests, 1 to 3.
    int SuggestedRating() const override;
    // The verse's zoom, with its masks and readings, in percent: the text
    // boxes' steps, from Ctrl+= / Ctrl++ / Ctrl+- / Ctrl+0 (not kept).
    int ZoomPercent() const override;
    // What is recalled of the formula: its verse (背诵), its herbs (组成),
    // its name (方名); the buttons at the top, Ctrl+1 to Ctrl+3. The choice
    // is kept between runs; today's review shows each card in its own.
    void SetKind(Progress::Kind kind) { drillChoice_->SetKind(kind); }
    Progress::Kind Kind() const { return session_.Kind(); }
    // 组成 by filling the herbs into the verse's gaps (填空, Ctrl+K), or by
    // typing them as a list.
    void SetCloze(bool cloze) { drillChoice_->SetCloze(cloze); }
    bool Cloze() const { return session_.Cloze(); }

    // For the tests and the screen reader: the formula shown, -1 for none.
    int Formula() const { return session_.Formula(); }
    QString Name() const { return session_.Name(); }
    QString Key() const { return session_.Key(); }
    QStringList QueueLeft() const;
    QList<Progress::Item> QueueItems() const { return session_.Queue(); }
    QStringList Lines() const { return verse_->Lines(); }

    // What was last said to a screen reader, as a notification.
    QString Announced() const { return announced_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What the views ask of the window (see PracticeHost.h).
    bool Sync() override;
    void Show() override;
    void Turned() override;
    bool Complete() const override;
    DrillPane *Drill() const override { return drill_; }
    bool Placed(const Composition::Placement &placement) const override;
    // The converter made on first use.
    QString Simplified(const QString &typed) override;
    bool RatingsShown() const override { return ratingBar_->Shown(); }
    void FocusRating() override { ratingBar_->Focus(); }
    QString RateNow() const override { return ratingBar_->RateNow(); }
    void FocusOnward() override;
    QString Heading() const override;
    QString DrillClue() const override;
    void Announce(const QString &message) override;

    void Load(int formula) override;
    QLineEdit *ActiveField() const override;

    // After the progress was replaced by a backup's.
    void Restored();
    void ShowProgress();
    void Present();
    // What the card gives to recall from, as Ctrl+L says it: the drill, the
    // formula and its clue (in 背诵, the lines shown).
    QString Clue() const;

    QPlainTextEdit *text_;
    Progress::Tracker *progress_;
    Practice::Session session_;
    bool stale_ = true; // the text changed since the session last read it

    QLabel *title_;
    QLabel *place_;
    QLabel *notice_;
    QPushButton *nearest_;
    QLabel *sessionCount_;
    QPushButton *previous_, *next_;
    int zoomStep_; // in TextZoom::Steps

    QLabel *queueLeft_;
    QLabel *recording_;
    QPushButton *record_;
    QLabel *saveError_;
    std::unique_ptr<Simplifier> simplifier_; // traditional characters typed, made on first use
    VerseView *verse_;
    DrillChoice *drillChoice_;
    DrillPane *drill_;
    RatingBar *ratingBar_;
    Announcer *announcer_;
    QString announced_;
};
