#include "ComparisonTray.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString NameOf(const QString &key)
{
    return key.section(u'/', -1);
}

} // namespace

ComparisonChoice::ComparisonChoice(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("ComparisonChoice"));
}

ComparisonChoice *ComparisonChoice::Of(QObject *owner)
{
    if (auto *choice = owner->findChild<ComparisonChoice *>(QStringLiteral("ComparisonChoice"), Qt::FindDirectChildrenOnly))
        return choice;
    return new ComparisonChoice(owner);
}

QStringList ComparisonChoice::Names() const
{
    QStringList names;
    for (const QString &key : keys_)
        names << NameOf(key);
    return names;
}

QString ComparisonChoice::Add(const QString &key)
{
    if (key.isEmpty() || keys_.contains(key))
        return {};
    if (keys_.size() >= Most)
        return QStringLiteral("类方比较最多四方，%1未选入：已选%2，请先移去一方").arg(NameOf(key), Names().join(u'、'));
    keys_ << key;
    emit Changed();
    return {};
}

void ComparisonChoice::Remove(const QString &key)
{
    if (keys_.removeAll(key) > 0)
        emit Changed();
}

QString ComparisonChoice::Chosen(const QString &key, qsizetype count)
{
    return QStringLiteral("已选 %1（%2 方）").arg(NameOf(key)).arg(count);
}

QString ComparisonChoice::Removed(const QString &key, qsizetype count)
{
    return QStringLiteral("已移出 %1（余 %2 方）").arg(NameOf(key)).arg(count);
}

QString ComparisonChoice::Toggle(const QString &key)
{
    if (keys_.contains(key)) {
        Remove(key);
        return Removed(key, keys_.size());
    }
    const QString refused = Add(key);
    return refused.isEmpty() ? Chosen(key, keys_.size()) : refused;
}

ComparisonTray::ComparisonTray(ComparisonChoice *choice, QWidget *parent)
    : QWidget(parent)
    , choice_(choice)
    , label_(new QLabel(QStringLiteral("已选："), this))
    , chips_(new QHBoxLayout)
    , note_(new QLabel(this))
{
    setObjectName(QStringLiteral("ComparisonTray"));
    note_->setObjectName(QStringLiteral("ComparisonNote"));
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color:#a03000;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_);
    row->addLayout(chips_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(note_);
    connect(choice_, &ComparisonChoice::Changed, this, [this] {
        note_->clear();
        Show();
    });
    Show();
}

QString ComparisonTray::Text() const
{
    return choice_->Keys().isEmpty() ? QString() : QStringLiteral("已选：") + choice_->Names().join(u'、');
}

QString ComparisonTray::Toggle(const QString &key)
{
    const bool was = choice_->Contains(key);
    QString said = choice_->Toggle(key);
    if (!was && !choice_->Contains(key))
        Note(said);
    else if (choice_->Ready())
        said += QStringLiteral("，Ctrl+Shift+B 比较");
    return said;
}

void ComparisonTray::Note(const QString &note)
{
    note_->setText(note);
    note_->setAccessibleName(note);
    Show();
}

QString ComparisonTray::NoteText() const
{
    return note_->text();
}

void ComparisonTray::Show()
{
    // One button per formula chosen, its ✕ removing it: made as needed and
    // kept (a chip's own click may be what changed the choice).
    const QStringList &keys = choice_->Keys();
    while (chipList_.size() < keys.size()) {
        auto *chip = new QToolButton(this);
        chip->setObjectName(QStringLiteral("ComparisonRemove"));
        chip->setToolTip(QStringLiteral("移出类方比较"));
        chip->setFont(font());
        chip->setAutoRaise(true);
        connect(chip, &QToolButton::clicked, this, [this, chip] {
            const QString key = chip->property("key").toString();
            choice_->Remove(key);
            emit Said(ComparisonChoice::Removed(key, choice_->Keys().size()));
        });
        chips_->addWidget(chip);
        chipList_ << chip;
    }
    for (qsizetype i = 0; i < chipList_.size(); ++i) {
        QToolButton *chip = chipList_[i];
        const QString key = keys.value(i);
        chip->setProperty("key", key);
        chip->setText(NameOf(key) + QStringLiteral(" ✕"));
        chip->setAccessibleName(QStringLiteral("移出类方比较：%1").arg(NameOf(key)));
        chip->setVisible(i < keys.size());
    }
    label_->setAccessibleName(Text().isEmpty() ? QStringLiteral("已选：无") : Text());
    note_->setVisible(!note_->text().isEmpty());
    setVisible(!choice_->Keys().isEmpty() || !note_->text().isEmpty());
}

QList<QToolButton *> ComparisonTray::Chips() const
{
    return chipList_.mid(0, choice_->Keys().size());
}
