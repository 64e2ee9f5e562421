// Hovering over a character of a text box shows its reading in context: the
// word it is read in, with the word's pinyin, and the character's other
// readings; over a herb of a verse, its standard name and reading (术 → 白术
// bái zhú), and over a formula's name in a verse, however the verse shortens
// it, the name read as one word and that formula's herbs (六君 liù jūn →
// 六君子汤：…).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
class QPlainTextEdit;
class QPoint;

class ReadingTips : public QObject
{
    Q_OBJECT

public:
    explicit ReadingTips(QPlainTextEdit *edit);

    // What the tip says for the point `at` of the box's viewport: empty
    // where no character with a reading is under it.
    QString TipAt(const QPoint &at) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a herb's characters in a verse name: 术 → 白术 bái zhú.
    static QString HerbsNamed(const QString &written, const QStringList &herbs);

    QPlainTextEdit *edit_;
};
