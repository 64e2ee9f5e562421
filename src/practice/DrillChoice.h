// What the practice window recalls of a formula: its verse (背诵), its herbs
// (组成, typed as a list or filled into the verse's gaps, 填空) or its name
// (方名). The buttons at the top of the window and their keys (Ctrl+1 to
// Ctrl+3, Ctrl+K), the choice kept with the progress, and the drill
// (DrillPane) set up for the formula shown, its field's keys passed on.
#pragma once

#include "Session.h"

#include <QObject>

class DrillPane;
class PracticeHost;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
namespace Progress {
class Tracker;
}

class DrillChoice : public QObject
{
    Q_OBJECT

public:
    // `text`: the box the session reads formulas from. The buttons and the
    // drill's view are the window's, which places them.
    DrillChoice(Practice::Session &session, Progress::Tracker *progress, PracticeHost &host, QPlainTextEdit *text,
                QWidget *window);

    // The buttons, as a row of the window.
    QHBoxLayout *Row() const { return row_; }
    DrillPane *Pane() const { return drill_; }

    // What is recalled; kept between runs. Today's review shows each card
    // in its own.
    void SetKind(Progress::Kind kind);
    // 组成 by filling the herbs into the verse's gaps, or by typing them.
    void SetCloze(bool cloze);
    // Sets up the drill of the formula shown, for a kind other than the verse.
    void Load();
    // The buttons as the session has them.
    void Show();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Practice::Session &session_;
    Progress::Tracker *progress_;
    PracticeHost &host_;
    QPlainTextEdit *text_;
    DrillPane *drill_;
    QWidget *window_;

    QHBoxLayout *row_;
    QList<QPushButton *> kindButtons_;
    QPushButton *clozeButton_;
};
