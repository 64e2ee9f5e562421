// Asks how to make a recitation sheet: of the whole text or of the category
// at the caret, with the readings above the empty cells or without.
#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

class SheetDialog : public QDialog
{
    Q_OBJECT

public:
    // `category` is the name of the category at the caret; empty where there
    // is none, and then the whole text it is.
    SheetDialog(QWidget *parent, const QString &category);

    bool WholeText() const;
    bool Pinyin() const;

private:
    QRadioButton *whole_;
    QCheckBox *pinyin_;
};
