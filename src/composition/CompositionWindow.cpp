#include "CompositionWindow.h"

#include "Announcer.h"
#include "ComparisonTray.h"
#include "Placement.h"
#include "ToolWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Where a row may break: after a herb's or a list's punctuation, before a
// bracket; never inside a name.
bool BreakAfter(QChar c)
{
    return QStringLiteral("、，；：。）) ").contains(c);
}

// `line` with a word joiner (U+2060) between each two characters it must not
// break between: laid out, it breaks only between herbs.
QString KeepWhole(const QString &line)
{
    QString kept;
    kept.reserve(line.size() * 2);
    for (qsizetype i = 0; i < line.size(); ++i) {
        kept += line[i];
        if (i + 1 < line.size() && !BreakAfter(line[i]) && line[i + 1] != u'（' && !line[i].isHighSurrogate())
            kept += QChar(0x2060);
    }
    return kept;
}

} // namespace

CompositionWindow::CompositionWindow(QWidget *owner, QPlainTextEdit *text)
    : QDialog(owner)
    , text_(text)
    , title_(new QLabel(this))
    , body_(new QuietList(this))
    , choice_(ComparisonChoice::Of(owner))
    , tray_(new ComparisonTray(choice_, this))
    , announcer_(new Announcer(this))
    , settle_(new QTimer(this))
{
    SetUpToolWindow(this, QStringLiteral("CompositionWindow"), QStringLiteral("组成"), QSize(420, 260));
    title_->setObjectName(QStringLiteral("CompositionTitle"));
    title_->setWordWrap(true);
    // A line a row: the arrow keys walk them, and a screen reader reads
    // the row the focus is on.
    body_->setObjectName(QStringLiteral("CompositionBody"));
    body_->setAccessibleName(QStringLiteral("组成"));
    body_->setWordWrap(true);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows the arrow keys reach are heard as the focus reaches them.
    // The formula the caret came to, said once the caret rests: after the
    // line it is on, and once however many formulas it passed.
    settle_->setSingleShot(true);
    settle_->setInterval(400);
    connect(settle_, &QTimer::timeout, this, [this] {
        if (isVisible())
            announcer_->Say(Spoken());
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(title_);
    layout->addWidget(body_, 1);
    // Ctrl+B on a formula's row chooses it for 类方比较, Ctrl+Shift+B compares;
    // Ctrl+Enter practises it.
    layout->addWidget(tray_);
    body_->installEventFilter(this);
    connect(tray_, &ComparisonTray::Said, announcer_, &Announcer::Say);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 15);
    // As short as one row: the window is as tall as its rows (Fit).
    body_->setMinimumHeight(body_->fontMetrics().height() + 2 * body_->frameWidth() + 4);
    // Ctrl+I in the window: back to the text, the window staying open.
    auto *back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
    connect(back, &QShortcut::activated, this, [this] {
        if (QWidget *owner = parentWidget())
            owner->activateWindow();
        text_->setFocus();
    });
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
    // At the width it was given back, as tall as its rows.
    ShowBesideOwner(this, false, [this] { Fit(); });
    body_->setFocus(); // for when the window is entered
    // What is in the formula, said whole as the window opens.
    settle_->stop();
    announcer_->Say(Shown().section(u'\n', 1).replace(u'\n', u'。'));
}

void CompositionWindow::Enter()
{
    if (!isVisible())
        Open();
    activateWindow();
    raise();
    body_->setFocus();
}

QString CompositionWindow::Shown() const
{
    QStringList lines{title_->accessibleName()};
    for (int row = 0; row < body_->count(); ++row)
        lines << body_->item(row)->data(Qt::AccessibleTextRole).toString();
    return lines.join(u'\n');
}

QString CompositionWindow::Spoken() const
{
    return windowTitle().section(u'：', 1) + u'。' + Shown().section(u'\n', 1).replace(u'\n', u'。');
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
    // The same formula (the caret moved within it): nothing changes, nothing
    // is said.
    const QStringList now = QStringList{title} + lines;
    if (now == shown_)
        return;
    shown_ = now;
    title_->setText(KeepWhole(title));
    title_->setAccessibleName(title);
    body_->clear();
    for (const QString &line : std::as_const(lines)) {
        auto *item = new QListWidgetItem(KeepWhole(line), body_);
        item->setData(Qt::AccessibleTextRole, line);
    }
    // Each formula's row knows its formula, to be chosen for 类方比较.
    if (formula >= 0) {
        const QList<const Composition::Formula *> described = placement.Described(formula);
        const int first = int(lines.size() - described.size());
        for (int k = 0; k < described.size() && first >= 0; ++k)
            body_->item(first + k)->setData(Qt::UserRole, described[k]->key);
    }
    if (body_->count() > 0)
        body_->setCurrentRow(0);
    setWindowTitle(formula < 0 ? QStringLiteral("组成") : QStringLiteral("组成：%1").arg(index.formulas[formula].name));
    setAccessibleName(windowTitle());
    Fit();
    // Said as the caret rests in it; as the window opens, it says it itself.
    if (isVisible() && formula >= 0)
        settle_->start();
}

void CompositionWindow::Fit()
{
    const QScreen *screen = (isVisible() ? this : parentWidget() ? parentWidget() : this)->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    const int most = area.height() - frame.height();
    // Twice: the rows may take less width once no scroll bar is needed.
    for (int pass = 0; pass < 2; ++pass) {
        layout()->activate();
        body_->doItemsLayout();
        int rows = 0;
        for (int row = 0; row < body_->count(); ++row)
            rows += body_->visualItemRect(body_->item(row)).height();
        const int needed = height() - body_->viewport()->height() + rows;
        resize(width(), std::max(minimumSizeHint().height(), std::min(needed, most)));
    }
    // Still on the screen, its bottom first.
    if (isVisible() && frameGeometry().bottom() > area.bottom())
        move(x(), std::max(area.top(), area.bottom() + 1 - frameGeometry().height()));
}

bool CompositionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == body_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_B && (key->modifiers() & Qt::ControlModifier)) {
            if (key->modifiers() & Qt::ShiftModifier) {
                if (choice_->Ready())
                    emit Compare(choice_->Keys());
                else
                    announcer_->Say(QStringLiteral("请先用 Ctrl+B 选两到四个方剂"));
            } else if (const QListWidgetItem *item = body_->currentItem(); item && !item->data(Qt::UserRole).isNull()) {
                announcer_->Say(tray_->Toggle(item->data(Qt::UserRole).toString()));
            }
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            if (const QListWidgetItem *item = body_->currentItem(); item && !item->data(Qt::UserRole).isNull())
                emit Practise(item->data(Qt::UserRole).toString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
