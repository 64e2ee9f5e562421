#include "CompositionWindow.h"

#include "Announcer.h"
#include "Placement.h"
#include "ToolWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

CompositionWindow::CompositionWindow(QWidget *owner, QPlainTextEdit *text)
    : QDialog(owner)
    , text_(text)
    , title_(new QLabel(this))
    , body_(new QListWidget(this))
    , announcer_(new Announcer(this))
{
    SetUpToolWindow(this, QStringLiteral("CompositionWindow"), QStringLiteral("组成"), QSize(420, 260));
    title_->setObjectName(QStringLiteral("CompositionTitle"));
    title_->setWordWrap(true);
    // A line a row: the arrow keys walk them, and a screen reader reads
    // the row the focus is on.
    body_->setObjectName(QStringLiteral("CompositionBody"));
    body_->setAccessibleName(QStringLiteral("组成"));
    body_->setWordWrap(true);
    // The row the arrow keys reach, said as they reach it.
    connect(body_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item && body_->hasFocus())
            announcer_->Say(item->text());
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(title_);
    layout->addWidget(body_, 1);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 15);
    connect(text_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (isVisible())
            Follow();
    });
    connect(text_->document(), &QTextDocument::contentsChanged, this, [this] {
        if (isVisible())
            Follow();
    });
}

void CompositionWindow::Open()
{
    Follow();
    ShowBesideOwner(this);
    body_->setFocus();
    // What is in the formula, said whole as the window opens.
    announcer_->Say(Shown().section(u'\n', 1).replace(u'\n', u'。'));
}

QString CompositionWindow::Shown() const
{
    QStringList lines{title_->text()};
    for (int row = 0; row < body_->count(); ++row)
        lines << body_->item(row)->text();
    return lines.join(u'\n');
}

QString CompositionWindow::Announced() const
{
    return announcer_->Said();
}

void CompositionWindow::Follow()
{
    const Composition::Placement &placement = Composition::PlacementOf(text_->document());
    const TextIndex::Index &index = placement.Index();
    const int formula = index.lines.isEmpty() ? -1 : index.FormulaNear(index.LineAt(text_->textCursor().position()));
    QString title;
    QStringList lines;
    if (formula < 0) {
        title = QStringLiteral("原文中没有方剂。");
    } else {
        const int category = index.formulas[formula].category;
        title = index.formulas[formula].name
                + (category >= 0 ? QStringLiteral(" · ") + index.categories[category].name : QString());
        const QList<const Composition::Formula *> described = placement.Described(formula);
        lines = Composition::Lines(described, Composition::BuiltIn());
        if (described.isEmpty())
            lines << QStringLiteral("此方不在原书中，没有组成。");
        else if (!placement.Intact(formula))
            lines.prepend(QStringLiteral("原文已改动，组成按原书"));
    }
    title_->setText(title);
    title_->setAccessibleName(title);
    body_->clear();
    body_->addItems(lines);
    if (body_->count() > 0)
        body_->setCurrentRow(0);
    setWindowTitle(formula < 0 ? QStringLiteral("组成") : QStringLiteral("组成：%1").arg(index.formulas[formula].name));
    setAccessibleName(windowTitle());
}
