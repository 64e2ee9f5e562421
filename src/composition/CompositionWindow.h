// The 组成 of the formula at the full text's caret, in a small window of its
// own beside the main one, following the caret as it moves.
#pragma once

#include <QDialog>

class Announcer;
class ComparisonChoice;
class ComparisonTray;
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

signals:
    // Put these formulas (keys of the composition table) side by side.
    void Compare(const QStringList &keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Follow();

    QPlainTextEdit *text_;
    QLabel *title_;
    QListWidget *body_;
    ComparisonChoice *choice_; // the formulas chosen for 类方比较, shared with the herb index and the find
    ComparisonTray *tray_;
    Announcer *announcer_;
};
