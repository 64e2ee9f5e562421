// Recitation practice: one formula of the full text at a time, its verse
// lines hidden, revealed one by one or recalled by typing them.
#pragma once

#include "DrillPane.h"
#include "Recitation.h"
#include "Simplifier.h"
#include "TextIndex.h"
#include "Tracker.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QSet>

#include <memory>
#include <optional>

class Announcer;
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
    Progress::Kind Kind() const { return kind_; }
    // 组成 by filling the herbs into the verse's gaps (填空, Ctrl+K), or by
    // typing them as a list.
    void SetCloze(bool cloze);
    bool Cloze() const { return cloze_; }

    // For the tests and the screen reader: the formula shown, -1 for none.
    int Formula() const { return formula_; }
    QString Name() const { return name_; }
    QString Key() const;
    QStringList QueueLeft() const;
    QList<Progress::Item> QueueItems() const { return queue_; }
    QStringList Lines() const;

    // What was last said to a screen reader, as a notification.
    QString Announced() const { return announced_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Line
    {
        QString text;
        bool shown = false;
        std::optional<Recitation::Check> check; // set when it was typed
        bool given = false; // shown by an empty Enter: not recalled
        bool hinted = false; // its first characters shown (首字): not recalled
    };

    // Reads the text again if it changed; false when there is no formula to
    // act on (none in the text, or the one shown is gone).
    bool Sync();
    void Load(int formula);
    void Show();
    void Count(bool correct);
    QString CategoryName(int formula) const;
    // The text of line `line` of the index, read from the box.
    QString LineText(int line) const;
    // The formula in the box with lasting name `key`, or -1.
    int FormulaOf(const QString &key) const;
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
    // The field that typing goes to: the verse's, or the drill's.
    QLineEdit *ActiveField() const;

    // After the progress was replaced by a backup's.
    void Restored();
    // Loads the first formula of the queue that the box still has.
    bool LoadQueueHead();
    bool Complete() const; // every line shown
    void ShowProgress();
    void Present();
    void FocusRating();
    void Announce(const QString &message);
    // The formula shown, as a screen reader is told it: its name and place.
    QString Heading() const;
    // Once every line is shown: that a rating is due, and which is suggested.
    QString RateNow() const;
    // Time spent on the formula shown counts only while the window is active.
    void StartClock();
    void StopClock();
    qint64 TimeSpent() const;

    QPlainTextEdit *text_;
    TextIndex::Index index_;
    bool stale_ = true;

    int formula_ = -1;    // in index_
    QString name_;        // its name and where its name began, to find it again
    int nameStart_ = 0;
    bool gone_ = false;
    QList<Line> lines_;
    int formulaCorrect_ = 0, formulaChecked_ = 0;
    QSet<QString> practised_; // formulas with a line typed this session
    int sessionCorrect_ = 0, sessionChecked_ = 0;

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

    Progress::Tracker *progress_;
    QElapsedTimer activeFor_; // since the window last became active, on the formula shown
    qint64 spentMs_ = 0;      // on the formula shown, before that
    QList<Progress::Item> queue_; // today's review left, the one shown first
    bool inQueue_ = false;
    QWidget *ratings_;
    QLabel *sameDay_; // why the ratings do not differ, when they do not
    QList<QPushButton *> rateButtons_;
    bool typedOverRatings_ = false; // text typed while the ratings showed: Enter does not rate

    // A rating of this session, with what is needed to return to it.
    struct Taken
    {
        QString review; // its identity in the log
        QString key;
        Progress::Kind kind = Progress::Kind::Verse;
        bool cloze = false;
        DrillPane::State drill;
        int rating = 0;
        QList<Line> lines;
        int formulaCorrect = 0, formulaChecked = 0;
        qint64 spentMs = 0;
        QList<Progress::Item> queue;
        bool inQueue = false;
        bool practised = false; // counted in the session before
    };
    QList<Taken> taken_;
    QWidget *undoRow_;
    QLabel *lastRated_;
    QPushButton *undo_;
    QLabel *queueLeft_;
    QLabel *recording_;
    QPushButton *record_;
    QLabel *saveError_;
    std::unique_ptr<Simplifier> simplifier_; // traditional characters typed, made on first use
    Progress::Kind kind_ = Progress::Kind::Verse;
    Progress::Kind chosen_ = Progress::Kind::Verse; // outside today's review
    bool cloze_ = false;
    QList<QPushButton *> kindButtons_;
    QPushButton *clozeButton_;
    DrillPane *drill_;
    Announcer *announcer_;
    QString announced_;
};
