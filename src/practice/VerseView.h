// The practice window's verse (背诵): the formula's lines, hidden behind
// masks, revealed one by one or recalled by typing them, with their readings
// above on request, laid out to fit the screen at each zoom; what is in the
// formula under them, the legend of the marks, and the field typed into.
// A view over Practice::Session; the window around it takes the rating.
#pragma once

#include "Session.h"

#include <QWidget>

class PracticeHost;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class VerseView : public QWidget
{
    Q_OBJECT

public:
    // `text`: the box the session reads formulas from.
    VerseView(Practice::Session &session, PracticeHost &host, QPlainTextEdit *text, QWidget *parent);

    // What the user can do, from the keys and buttons.
    void RevealNext();
    void RevealAll(bool shown);
    // 首字: the first character of each hidden half-line shown (Ctrl+H).
    void ShowFirsts();
    void CheckTyped(); // checks the field against the next hidden line
    // What is in the formula, shown before its verse is, or hidden (Ctrl+I).
    void ToggleComposition();

    // After the session turned to a formula: nothing asked for or typed on
    // the formula before stays.
    void Turned();
    // The lines, the legend, what is in the formula and the count of the
    // formula as the session has them; `showing`: there is a formula.
    void Show(bool showing);
    // The buttons' states: `showing` as above.
    void ShowButtons(bool showing);
    // The verse at `percent` of its size, with its masks and readings.
    void SetZoom(int percent) { percent_ = percent; }

    QLineEdit *Field() const { return field_; }
    QLabel *FormulaCount() const { return formulaCount_; }
    // The buttons that act on the verse, in the window's row of buttons.
    QPushButton *RevealButton() const { return reveal_; }
    QPushButton *ShowAllButton() const { return showAll_; }
    QPushButton *HideAllButton() const { return hideAll_; }
    QPushButton *PinyinButton() const { return pinyin_; }
    // The lines as shown, as rich text.
    QStringList Lines() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How wide the lines may be: the screen's available width less the
    // window's frame and margins and what stands around the lines.
    int RoomForLines() const;
    int AroundLines() const;
    // Makes the window wide enough for lines `widest` pixels wide, within
    // the screen.
    void FitLines(int widest);
    // Shows what is in the formula, or hides it.
    void ShowComposition(bool shown);

    Practice::Session &session_;
    PracticeHost &host_;
    QPlainTextEdit *text_;
    int percent_ = 100;

    QVBoxLayout *linesLayout_;
    QScrollArea *scroll_;
    QList<QLabel *> lineLabels_;
    QLineEdit *field_;
    QLabel *formulaCount_;
    QLabel *legend_;
    QLabel *composition_; // what is in the formula, once its verse is shown
    bool compositionAsked_ = false;
    QPushButton *reveal_, *showAll_, *hideAll_;
    QPushButton *pinyin_; // readings above the characters, on or off
};
