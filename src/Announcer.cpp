#include "Announcer.h"

#include <QAccessibleWidget>
#include <QApplication>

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
