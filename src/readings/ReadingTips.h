// Hovering over a character of a text box shows its reading in context: the
// word it is read in, with the word's pinyin, and the character's other
// readings; over a herb of a verse, its standard name and reading (术 → 白术
// bái zhú), and over a formula's name in a verse, that formula's herbs.
#pragma once

#include <QObject>
#include <QString>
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
    // What the verse's characters at `position` name, as the tip's last line.
    QString CompositionAt(int position) const;

    QPlainTextEdit *edit_;
};
