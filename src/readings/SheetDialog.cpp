#include "SheetDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SheetDialog::SheetDialog(QWidget *parent, const QString &category)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导出默写纸"));
    auto *range = new QGroupBox(QStringLiteral("范围"), this);
    whole_ = new QRadioButton(QStringLiteral("全书(&A)"), range);
    whole_->setObjectName(QStringLiteral("SheetWhole"));
    auto *one = new QRadioButton(category.isEmpty() ? QStringLiteral("本类") : QStringLiteral("本类：%1(&C)").arg(category),
                                 range);
    one->setObjectName(QStringLiteral("SheetCategory"));
    one->setEnabled(!category.isEmpty());
    (category.isEmpty() ? whole_ : one)->setChecked(true);
    auto *rangeLayout = new QVBoxLayout(range);
    rangeLayout->addWidget(whole_);
    rangeLayout->addWidget(one);

    pinyin_ = new QCheckBox(QStringLiteral("格上注拼音(&P)"), this);
    pinyin_->setObjectName(QStringLiteral("SheetPinyin"));
    pinyin_->setChecked(true);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("导出…"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(range);
    layout->addWidget(pinyin_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool SheetDialog::WholeText() const
{
    return whole_->isChecked();
}

bool SheetDialog::Pinyin() const
{
    return pinyin_->isChecked();
}
