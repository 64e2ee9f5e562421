#include "SheetDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SheetDialog::SheetDialog(QWidget *parent, const QString &category, Of of)
    : QDialog(parent)
{
    setWindowTitle(of == Of::Verse ? QStringLiteral("导出默写纸") : QStringLiteral("导出组成表"));
    auto *range = new QGroupBox(QStringLiteral("范围"), this);
    whole_ = new QRadioButton(QStringLiteral("全书(&A)"), range);
    whole_->setObjectName(QStringLiteral("SheetWhole"));
    auto *one = new QRadioButton(category.isEmpty() ? QStringLiteral("本类") : QStringLiteral("本类：%1(&C)").arg(category),
                                 range);
    one->setObjectName(QStringLiteral("SheetCategory"));
    one->setEnabled(!category.isEmpty());
    QRadioButton *chosen = category.isEmpty() ? whole_ : one;
    chosen->setChecked(true);
    auto *rangeLayout = new QVBoxLayout(range);
    rangeLayout->addWidget(whole_);
    rangeLayout->addWidget(one);

    pinyin_ = new QCheckBox(of == Of::Verse ? QStringLiteral("格上注拼音(&P)") : QStringLiteral("方名注拼音(&P)"), this);
    pinyin_->setObjectName(QStringLiteral("SheetPinyin"));
    pinyin_->setChecked(true);

    QGroupBox *form = nullptr;
    if (of == Of::Composition) {
        form = new QGroupBox(QStringLiteral("内容"), this);
        pages_ = new QRadioButton(QStringLiteral("组成表：方名、组成与方歌，可打印(&T)"), form);
        pages_->setObjectName(QStringLiteral("SheetCompositionPages"));
        sheet_ = new QRadioButton(QStringLiteral("组成默写纸：方名与默写组成的横线(&W)"), form);
        sheet_->setObjectName(QStringLiteral("SheetCompositionSheet"));
        auto *csv = new QRadioButton(QStringLiteral("CSV 表格：每味药一行(&V)"), form);
        csv->setObjectName(QStringLiteral("SheetCompositionCsv"));
        pages_->setChecked(true);
        // A table has no readings.
        connect(csv, &QRadioButton::toggled, pinyin_, [this](bool on) { pinyin_->setEnabled(!on); });
        auto *formLayout = new QVBoxLayout(form);
        formLayout->addWidget(pages_);
        formLayout->addWidget(sheet_);
        formLayout->addWidget(csv);
    }

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("导出…"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(range);
    if (form)
        layout->addWidget(form);
    layout->addWidget(pinyin_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for its title beside a title bar's buttons, never cut.
    range->setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) * 2 + 160);
    setAccessibleName(windowTitle());
    // The keyboard on the range chosen, as a screen reader then says it.
    chosen->setFocus();
}

bool SheetDialog::WholeText() const
{
    return whole_->isChecked();
}

bool SheetDialog::Pinyin() const
{
    return pinyin_->isChecked();
}

SheetDialog::Form SheetDialog::CompositionForm() const
{
    if (!pages_ || pages_->isChecked())
        return Form::Pages;
    return sheet_->isChecked() ? Form::Sheet : Form::Csv;
}
