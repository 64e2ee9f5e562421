// The formulas chosen for 类方比较, one choice shared by every window that
// chooses them (the herb index, the find, the 组成 window) and kept while
// their lists change, and the tray each of them shows it in:
// 已选：四君子汤 ✕　理中汤 ✕.
#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

class ComparisonChoice : public QObject
{
    Q_OBJECT

public:
    static constexpr int Most = 4;

    // The choice of the windows of `owner` (the main window), made on first use.
    static ComparisonChoice *Of(QObject *owner);

    // The formulas chosen, keys of the composition table, in the order chosen.
    const QStringList &Keys() const { return keys_; }
    bool Contains(const QString &key) const { return keys_.contains(key); }
    // Their names, as the user reads them.
    QStringList Names() const;
    // Adds `key`: an empty string, or why it cannot be (a fifth).
    QString Add(const QString &key);
    void Remove(const QString &key);
    // Adds `key`, or removes it when chosen: what became of it, as said.
    QString Toggle(const QString &key);
    // Enough to compare.
    bool Ready() const { return keys_.size() >= 2; }
    // What is said of `key` chosen, or taken out, `count` formulas then
    // chosen: 已选 四君子汤（2 方）.
    static QString Chosen(const QString &key, qsizetype count);
    static QString Removed(const QString &key, qsizetype count);

signals:
    void Changed();

private:
    explicit ComparisonChoice(QObject *owner);
    QStringList keys_;
};

// The choice as a row: 已选：, then each formula with a ✕ that removes it,
// and a note (why a fifth was not taken).
class ComparisonTray : public QWidget
{
    Q_OBJECT

public:
    ComparisonTray(ComparisonChoice *choice, QWidget *parent);

    // 已选：四君子汤、理中汤; empty when nothing is chosen.
    QString Text() const;
    // Chooses `key`, or no longer (Ctrl+B on its row); a fifth is noted
    // under the row. What to say of it.
    QString Toggle(const QString &key);
    // A note under the row, until the choice changes.
    void Note(const QString &note);
    QString NoteText() const;
    // The formulas' buttons shown, each removing its own.
    QList<QToolButton *> Chips() const;

signals:
    // Something to say to a screen reader.
    void Said(const QString &message);

private:
    void Show();

    ComparisonChoice *choice_;
    QLabel *label_;
    QHBoxLayout *chips_;
    QList<QToolButton *> chipList_; // the first Keys().size() shown
    QLabel *note_;
};
