// The find window: a field and the results of what is typed in it, found in
// the current full text. Going to a result is left to its owner.
#pragma once

#include "Finder.h"

#include <QDialog>

class Announcer;
class ComparisonChoice;
class ComparisonTray;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPlainTextEdit;
class QTimer;
class FindResultsModel;

class FindWindow : public QDialog
{
    Q_OBJECT

public:
    // `owner`: the window it stands over; `text`: the box it searches.
    // `config`: the OpenCC configuration for traditional characters.
    FindWindow(QWidget *owner, QPlainTextEdit *text, const QString &config = QStringLiteral("t2s.json"));
    ~FindWindow() override;

    // Shows the window (again), with its query selected in the field.
    void Open();

    QString Query() const;
    Finder &Search() { return finder_; }
    const QList<FindResult> &Results() const;
    // What the field last said of the list once it settled, for screen readers.
    QString Announced() const { return announced_; }

signals:
    // The user chose a result (Enter, a click).
    void Chosen(const FindResult &result);
    // The user asked to practise a formula (Ctrl+Enter on a formula row, or
    // on a line of its verse): the one whose title line starts at
    // `position`, or whose verse has the `length` characters found there.
    void Practise(int position, int length);
    // The query, or the text it is found in, changed. A query is active
    // until it is empty.
    void Refreshed(const QString &query);
    // The user asked to put the formulas with these lasting names side by
    // side (Ctrl+B on rows, then Ctrl+Shift+B).
    void Compare(const QStringList &keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Update();
    void Settle();
    void Move(int steps);
    void Activate(const QModelIndex &index, bool practise = false);
    // Ctrl+B: the row's formula chosen for 类方比较, or no longer.
    void ChooseForComparison(const QModelIndex &index);
    void CompareChosen();

    Finder finder_;
    QLineEdit *field_;
    QListView *list_;
    ComparisonChoice *choice_; // the formulas chosen for 类方比较, shared with the herb index and 组成
    FindResultsModel *model_;
    QTimer *settle_;
    ComparisonTray *tray_;
    QString announced_;
    Announcer *announcer_ = nullptr;
};
