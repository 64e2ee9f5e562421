#include "CompositionWindow.h"

#include "Placement.h"
#include "ToolWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

CompositionWindow::CompositionWindow(QWidget *owner, QPlainTextEdit *text)
    : QDialog(owner)
    , text_(text)
    , title_(new QLabel(this))
    , body_(new QTextBrowser(this))
{
    SetUpToolWindow(this, QStringLiteral("CompositionWindow"), QStringLiteral("组成"), QSize(420, 260));
    title_->setObjectName(QStringLiteral("CompositionTitle"));
    title_->setWordWrap(true);
    body_->setObjectName(QStringLiteral("CompositionBody"));
    body_->setAccessibleName(QStringLiteral("组成"));
    body_->setOpenLinks(false);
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

CompositionWindow::~CompositionWindow() = default;

void CompositionWindow::Open()
{
    Follow();
    ShowBesideOwner(this);
    body_->setFocus();
}

QString CompositionWindow::Shown() const
{
    return title_->text() + u'\n' + body_->toPlainText();
}

void CompositionWindow::Follow()
{
    if (!placement_ || revision_ != text_->document()->revision()) {
        placement_ = std::make_unique<Composition::Placement>(Composition::BuiltIn(), text_->toPlainText());
        revision_ = text_->document()->revision();
    }
    const TextIndex::Index &index = placement_->Index();
    const int formula = index.lines.isEmpty() ? -1 : index.FormulaNear(index.LineAt(text_->textCursor().position()));
    QString title, body;
    if (formula < 0) {
        title = QStringLiteral("原文中没有方剂。");
    } else {
        const int category = index.formulas[formula].category;
        title = index.formulas[formula].name
                + (category >= 0 ? QStringLiteral(" · ") + index.categories[category].name : QString());
        const QList<const Composition::Formula *> described = placement_->Described(formula);
        QStringList lines = Composition::Lines(described, Composition::BuiltIn());
        if (described.isEmpty())
            lines << QStringLiteral("此方不在原书中，没有组成。");
        else if (!placement_->Intact(formula))
            lines.prepend(QStringLiteral("原文已改动，组成按原书"));
        body = lines.join(u'\n');
    }
    title_->setText(title);
    title_->setAccessibleName(title);
    body_->setPlainText(body);
    setWindowTitle(formula < 0 ? QStringLiteral("组成") : QStringLiteral("组成：%1").arg(index.formulas[formula].name));
    setAccessibleName(windowTitle());
}
