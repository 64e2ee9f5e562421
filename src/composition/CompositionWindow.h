// The 组成 of the formula at the full text's caret, in a small window of its
// own beside the main one, following the caret as it moves. It opens without
// the keyboard, which stays in the text; Ctrl+I there takes it in, Ctrl+I in
// the window back to the text. Its rows break only between herbs, and it is
// as tall as they are, within the screen. Following the caret it never takes
// a screen reader's focus from the text: it changes only when the formula
// does, and says the new one once, after the line the caret moved to.
#pragma once

#include <QDialog>

class Announcer;
class ComparisonChoice;
class ComparisonTray;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimer;

class CompositionWindow : public QDialog
{
    Q_OBJECT

public:
    CompositionWindow(QWidget *owner, QPlainTextEdit *text);

    // Shows the window on the formula at the caret, the text keeping the
    // keyboard.
    void Open();
    // Makes it the active window, the keyboard on its rows.
    void Enter();
    // What it shows, a line each: the formula and its place, then its herbs.
    QString Shown() const;
    // What it last said to a screen reader.
    QString Announced() const;
    // What it says of a formula the caret came to: its name and its rows.
    QString Spoken() const;

signals:
    // Put these formulas (keys of the composition table) side by side.
    void Compare(const QStringList &keys);
    // Practise the formula of a row (Ctrl+Enter), a 附方 in its own drill.
    void Practise(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the formula at the caret, when it is not the one shown.
    void Follow();
    // As tall as its rows at its width, within the screen's free area.
    void Fit();

    QPlainTextEdit *text_;
    QLabel *title_;
    QListWidget *body_;
    ComparisonChoice *choice_; // the formulas chosen for 类方比较, shared with the herb index and the find
    ComparisonTray *tray_;
    Announcer *announcer_;
    QStringList shown_;   // the title and rows shown
    QTimer *settle_;      // says the formula the caret came to, once it rests
};
