// The practice window's ratings: the four buttons (1 重来 to 4 简单, each with
// the days until the formula comes back) that take the field's place once
// the formula is recalled, why they do not differ when they do not, and the
// session's last rating with the button that takes it back (Ctrl+Z).
// A view over Practice::Session and the progress; the window around it
// turns to the next formula and says what happened.
#pragma once

#include "Session.h"

#include <QWidget>

class PracticeHost;
class QLabel;
class QPushButton;
namespace Progress {
class Tracker;
}

class RatingBar : public QWidget
{
    Q_OBJECT

public:
    // `message`: the window's line for what went wrong or was done, which
    // the ratings write to. Their keys are the window's.
    RatingBar(Practice::Session &session, Progress::Tracker *progress, PracticeHost &host, QLabel *message,
              QWidget *window);

    // Rates the formula shown once it is recalled: 1 (again) to 4 (easy),
    // then goes on to the next of the queue, or of the text.
    void Rate(int rating);
    // Takes back the last rating of this session and returns to its formula
    // with its ratings showing.
    void Undo();

    // The ratings, shown while `rating` (the formula recalled, not yet
    // rated), and the last rating taken, as the session has them.
    void Show(bool rating);
    bool Shown() const;
    // Space and Enter take the suggested rating.
    void Focus();
    // Once the ratings show: that a rating is due, and which is suggested.
    QString RateNow() const;
    // Text typed while the ratings show goes nowhere: true, with that said
    // on the message line.
    bool TypedOver();

    // In the order Tab takes them: the ratings, then the undo.
    QList<QWidget *> TabOrder() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Practice::Session &session_;
    Progress::Tracker *progress_;
    PracticeHost &host_;
    QLabel *message_;

    QWidget *ratings_;
    QLabel *sameDay_; // why the ratings do not differ, when they do not
    QList<QPushButton *> rateButtons_;
    bool typedOverRatings_ = false; // text typed while the ratings showed: Enter does not rate

    QWidget *undoRow_;
    QLabel *lastRated_;
    QPushButton *undo_;
};
