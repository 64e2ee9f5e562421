// 药物索引: every herb of the book with its pinyin and how many formulas
// contain it, and its formulas; a filter as the find's; herbs checked
// together give the formulas that contain them all; formulas checked, side
// by side.
#pragma once

#include "HerbIndex.h"

#include <QDialog>

#include <memory>

class Announcer;
class ComparisonChoice;
class ComparisonTray;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class Simplifier;

class HerbIndexWindow : public QDialog
{
    Q_OBJECT

public:
    HerbIndexWindow(QWidget *owner, QPlainTextEdit *text);
    ~HerbIndexWindow() override;

    void Open();
    // What the lists show, for the tests and the benchmarks.
    QStringList HerbsShown() const;
    QStringList FormulasShown() const;
    QString Summary() const;
    // What it last said to a screen reader.
    QString Announced() const;
    ComparisonTray *Tray() const { return tray_; }

signals:
    // Show [start, start + length) of the full text, with line `top` at the top.
    void Chosen(int top, int start, int length);
    // Practise the formula with lasting name `key` (a 附方 in its own drill).
    void Practise(const QString &key);
    // Put these formulas (keys of the composition table) side by side.
    void Compare(const QStringList &keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refilter();
    void ShowFormulas();
    void Activate(QListWidgetItem *item, bool practise);
    QList<int> ChosenHerbs() const; // herbs checked, else the current one
    // The formulas' checks as the choice for 类方比较 has them.
    void ShowChoice();
    // Says how many herbs the filter found, once the typing pauses.
    void SayFound();

    QPlainTextEdit *text_;
    const Composition::Table &table_;
    QList<Composition::HerbEntry> herbs_;
    QLineEdit *field_;
    QListWidget *herbList_;
    QLabel *summary_;
    QListWidget *formulaList_;
    QPushButton *compare_;
    ComparisonChoice *choice_; // the formulas chosen for 类方比较, shared with the find and 组成
    ComparisonTray *tray_;
    Announcer *announcer_;
    QTimer *settle_; // the typing's pause
    int found_ = 0;  // herbs the filter found
    std::unique_ptr<Simplifier> simplifier_; // traditional characters typed, made on first use
};
