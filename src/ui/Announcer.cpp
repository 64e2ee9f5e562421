#include "Announcer.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QTimer>

namespace {

// A notification of the application's own, not of the window it is in: a
// screen reader then says it alone, without the window's title and labels
// before it.
class Notification : public QAccessibleWidget
{
public:
    explicit Notification(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<const Announcer *>(widget())->Said() : QString();
    }
};

QAccessibleInterface *Notifications(const QString &, QObject *object)
{
    auto *announcer = qobject_cast<Announcer *>(object);
    return announcer ? new Notification(announcer) : nullptr;
}

} // namespace

Announcer::Announcer(QWidget *window)
    : QWidget(window)
{
    static const bool installed = (QAccessible::installFactory(Notifications), true);
    Q_UNUSED(installed);
    // Qt's accessibility leaves a widget of this name out of its parent's
    // children, as the notification's own parent() says: the window's tree
    // stays whole for the screen reader that walks it.
    setObjectName(QStringLiteral("qt_rubberband"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    hide();
    window->installEventFilter(this);
    // One asked for while the widget was being made is a plain widget's.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this); made && made->role() != QAccessible::Notification)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void Announcer::Say(const QString &message)
{
    said_ = message;
    // Hidden and shown again: each message appears anew.
    hide();
    if (!message.isEmpty())
        show();
}

bool Announcer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Hide)
        Say(QString());
    return QWidget::eventFilter(watched, event);
}

void QuietList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The list view's own tells a screen reader of the row as a focus
    // whether or not the list has it.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void QuietList::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (hasFocus())
        QListWidget::selectionChanged(selected, deselected);
    else
        QAbstractItemView::selectionChanged(selected, deselected);
}

void QuietList::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    // The widget's own focus is told once this returns: the row's after it.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && currentIndex().isValid() && QAccessible::isActive()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(currentIndex().row());
            QAccessible::updateAccessibility(&focus);
        }
    });
}
