// Asks how to make a recitation sheet: of the whole text or of the category
// at the caret, with the readings above the empty cells or without. For
// what is in each formula (组成), it asks besides for pages to read (组成表),
// a sheet to write the herbs on (组成默写纸) or a CSV table.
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
    enum class Of
    {
        Verse,
        Composition,
    };
    SheetDialog(QWidget *parent, const QString &category, Of of = Of::Verse);

    bool WholeText() const;
    bool Pinyin() const;

    // What of the composition is asked for.
    enum class Form
    {
        Pages,
        Sheet,
        Csv,
    };
    Form CompositionForm() const;

private:
    QRadioButton *whole_;
    QCheckBox *pinyin_;
    QRadioButton *pages_ = nullptr, *sheet_ = nullptr;
};
