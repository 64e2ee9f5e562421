// Recitation practice: one formula of the full text at a time, its verse
// lines hidden, revealed one by one or recalled by typing them.
#pragma once

#include "DrillPane.h"
#include "Recitation.h"
#include "Session.h"
#include "Simplifier.h"
#include "Tracker.h"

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
class QScrollArea;
class QVBoxLayout;

class PracticeWindow : public QDialog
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
    void RevealNext();
    void RevealAll(bool shown);
    // 首字: the first character of each hidden half-line shown (Ctrl+H); a
    // line so hinted counts as not recalled.
    void ShowFirsts();
    void Step(int direction); // the next (+1) or previous (-1) formula
    void CheckTyped();        // checks the field against the next hidden line
    void GoToNearest();       // after the formula was edited away
    // Today's review: its formulas one after another, from the first.
    void OpenQueue(const Progress::Queue &queue);
    // Shows the window on the formula with lasting name `key`.
    void OpenKey(const QString &key);
    // Rates the formula shown once all its lines are shown: 1 (again) to 4
    // (easy), then goes on to the next of the queue, or of the text.
    void Rate(int rating);
    // Takes back the last rating of this session and returns to its formula
    // with its ratings showing; Ctrl+Z, or the button beside the ratings.
    void UndoRating();
    // The rating that what was typed suggests, 1 to 3.
    int SuggestedRating() const;
    // The verse's zoom, with its masks and readings, in percent: the text
    // boxes' steps, from Ctrl+= / Ctrl++ / Ctrl+- / Ctrl+0 (not kept).
    int ZoomPercent() const;
    // What is recalled of the formula: its verse (背诵), its herbs (组成),
    // its name (方名); the buttons at the top, Ctrl+1 to Ctrl+3. The choice
    // is kept between runs; today's review shows each card in its own.
    void SetKind(Progress::Kind kind);
    Progress::Kind Kind() const { return session_.Kind(); }
    // 组成 by filling the herbs into the verse's gaps (填空, Ctrl+K), or by
    // typing them as a list.
    void SetCloze(bool cloze);
    bool Cloze() const { return session_.Cloze(); }

    // For the tests and the screen reader: the formula shown, -1 for none.
    int Formula() const { return session_.Formula(); }
    QString Name() const { return session_.Name(); }
    QString Key() const;
    QStringList QueueLeft() const;
    QList<Progress::Item> QueueItems() const { return session_.Queue(); }
    QStringList Lines() const;

    // What was last said to a screen reader, as a notification.
    QString Announced() const { return announced_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Reads the text again if it changed; false when there is no formula to
    // act on (none in the text, or the one shown is gone).
    bool Sync();
    void Load(int formula);
    void Show();
    // `typed` in simplified characters, the converter made on first use.
    QString Simplified(const QString &typed);
    // How wide the lines may be: the screen's available width less the
    // window's frame and margins and what stands around the lines.
    int RoomForLines() const;
    int AroundLines() const;
    // Makes the window wide enough for lines `widest` pixels wide, within
    // the screen.
    void FitLines(int widest);
    // Shows what is in the formula, or hides it.
    void ShowComposition(bool shown);
    // Sets up the drill of the formula shown, for a kind other than the verse.
    void LoadDrill();
    // Whether `placement` (of the box's text) has the formula shown where the
    // session has it: the text was not edited since it was placed.
    bool Placed(const Composition::Placement &placement) const;
    // After the session turned to a formula, or to the same one anew: its
    // drill set up, nothing of before kept.
    void Turned();
    // The field that typing goes to: the verse's, or the drill's.
    QLineEdit *ActiveField() const;

    // After the progress was replaced by a backup's.
    void Restored();
    bool Complete() const; // every line shown
    void ShowProgress();
    void Present();
    void FocusRating();
    void Announce(const QString &message);
    // The formula shown, as a screen reader is told it: its name and place.
    QString Heading() const;
    // Once every line is shown: that a rating is due, and which is suggested.
    QString RateNow() const;
    // What the card gives to recall from, as Ctrl+L says it: the drill, the
    // formula and its clue (in 背诵, the lines shown).
    QString Clue() const;
    // The drill's clue, after a period; empty in 背诵 and 组成.
    QString DrillClue() const;

    QPlainTextEdit *text_;
    Progress::Tracker *progress_;
    Practice::Session session_;
    bool stale_ = true; // the text changed since the session last read it

    QLabel *title_;
    QLabel *place_;
    QLabel *notice_;
    QPushButton *nearest_;
    QVBoxLayout *linesLayout_;
    QScrollArea *scroll_;
    QList<QLabel *> lineLabels_;
    QLineEdit *field_;
    QLabel *formulaCount_;
    QLabel *legend_;
    QLabel *composition_; // what is in the formula, once its verse is shown
    bool compositionAsked_ = false;
    QLabel *sessionCount_;
    QPushButton *previous_, *next_, *reveal_, *showAll_, *hideAll_;
    QPushButton *pinyin_; // readings above the characters, on or off
    int zoomStep_;        // in TextZoom::Steps

    QWidget *ratings_;
    QLabel *sameDay_; // why the ratings do not differ, when they do not
    QList<QPushButton *> rateButtons_;
    bool typedOverRatings_ = false; // text typed while the ratings showed: Enter does not rate

    QWidget *undoRow_;
    QLabel *lastRated_;
    QPushButton *undo_;
    QLabel *queueLeft_;
    QLabel *recording_;
    QPushButton *record_;
    QLabel *saveError_;
    std::unique_ptr<Simplifier> simplifier_; // traditional characters typed, made on first use
    QList<QPushButton *> kindButtons_;
    QPushButton *clozeButton_;
    DrillPane *drill_;
    Announcer *announcer_;
    QString announced_;
};
