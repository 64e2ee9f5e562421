// The 组成 of the formula at the full text's caret, in a small window of its
// own beside the main one, following the caret as it moves.
#pragma once

#include <QDialog>

class Announcer;
class QLabel;
class QListWidget;
class QPlainTextEdit;

class CompositionWindow : public QDialog
{
    Q_OBJECT

public:
    CompositionWindow(QWidget *owner, QPlainTextEdit *text);

    // Shows the window on the formula at the caret.
    void Open();
    // What it shows, a line each: the formula and its place, then its herbs.
    QString Shown() const;
    // What it last said to a screen reader.
    QString Announced() const;

private:
    void Follow();

    QPlainTextEdit *text_;
    QLabel *title_;
    QListWidget *body_;
    Announcer *announcer_;
};
