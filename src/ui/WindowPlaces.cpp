#include "WindowPlaces.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <tuple>

namespace WindowPlaces {

namespace {

qint64 Overlap(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// How far apart two rectangles are, across and down; 0 where they touch.
int Gap(const QRect &a, const QRect &b)
{
    const int across = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const int down = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return across + down;
}

} // namespace

QPoint Tile(QSize size, const Room &room)
{
    const QRect &screen = room.screen, &owner = room.owner, &clear = room.keepClear;
    const int w = size.width(), h = size.height();
    // The places worth trying: against the main window's edges, the other
    // windows' and the screen's, and clear of what must stay in view.
    QList<int> xs{owner.right() + 1, owner.left() - w, owner.left(), owner.right() + 1 - w, screen.left(),
                  screen.right() + 1 - w};
    QList<int> ys{owner.top(), owner.bottom() + 1, owner.top() - h, owner.bottom() + 1 - h, screen.top(),
                  screen.bottom() + 1 - h};
    for (const QRect &other : room.others) {
        xs << other.right() + 1 << other.left() - w << other.left();
        ys << other.bottom() + 1 << other.top() - h << other.top();
    }
    if (!clear.isEmpty()) {
        xs << clear.right() + 1 << clear.left() - w;
        ys << clear.bottom() + 1 << clear.top() - h;
    }
    // Best: not over what must stay in view; then over as little as can be
    // of the main window (counted twice) and the others; then touching the
    // main window, level with its top, on its right.
    using Cost = std::tuple<bool, qint64, int, int, bool>;
    std::optional<Cost> best;
    QPoint at = screen.topLeft();
    for (const int x : std::as_const(xs))
        for (const int y : std::as_const(ys)) {
            const QRect place(std::max(screen.left(), std::min(x, screen.right() + 1 - w)),
                              std::max(screen.top(), std::min(y, screen.bottom() + 1 - h)), w, h);
            qint64 covered = 2 * Overlap(place, owner);
            for (const QRect &other : room.others)
                covered += Overlap(place, other);
            const Cost cost{!clear.isEmpty() && place.intersects(clear), covered, Gap(place, owner),
                            std::abs(place.top() - owner.top()), place.center().x() < owner.center().x()};
            if (!best || cost < *best) {
                best = cost;
                at = place.topLeft();
            }
        }
    return at;
}

QString ScreenKey(const QScreen *screen)
{
    const QRect area = screen->geometry();
    return QStringLiteral("%1 %2x%3+%4+%5").arg(screen->name()).arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
}

} // namespace WindowPlaces

ToolPlaces::ToolPlaces(QWidget *owner, QObject *parent)
    : QObject(parent ? parent : owner)
    , owner_(owner)
{
    setObjectName(QStringLiteral("ToolPlaces"));
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ToolPlaces::KeepAll);
}

ToolPlaces *ToolPlaces::Of(QWidget *owner)
{
    auto *places = owner->findChild<ToolPlaces *>(QStringLiteral("ToolPlaces"));
    return places ? places : new ToolPlaces(owner);
}

void ToolPlaces::SetStore(Store store)
{
    store_ = std::move(store);
    StoreAvailable();
}

void ToolPlaces::StoreAvailable()
{
    // Nothing to write, nothing to ask: at start-up, no look for the store.
    if (unwritten_.isEmpty() || !store_.available || !store_.available())
        return;
    for (const QString &key : std::as_const(unwritten_))
        store_.write(key, places_.value(key));
    unwritten_.clear();
}

QString ToolPlaces::Key(const QWidget *window) const
{
    return QStringLiteral("window_place:%1:%2").arg(window->objectName(), WindowPlaces::ScreenKey(owner_->screen()));
}

QString ToolPlaces::Read(const QString &key)
{
    if (!places_.contains(key) && store_.available && store_.available())
        places_.insert(key, store_.read(key));
    return places_.value(key);
}

void ToolPlaces::Write(const QString &key, const QString &value)
{
    if (places_.value(key) == value && !unwritten_.contains(key))
        return;
    places_.insert(key, value);
    if (store_.available && store_.available()) {
        store_.write(key, value);
        unwritten_.remove(key);
    } else {
        unwritten_.insert(key);
    }
}

QSize ToolPlaces::FrameSize(const QWidget *window, QSize size) const
{
    // The title bar and borders: the window's own once it has been framed,
    // else the main window's.
    const QWidget *framed = window->testAttribute(Qt::WA_WState_Created) && window->frameGeometry() != window->geometry()
                                ? window
                                : owner_;
    return size + framed->frameGeometry().size() - framed->geometry().size();
}

QList<QRect> ToolPlaces::OpenFrames(const QWidget *except) const
{
    QList<QRect> frames;
    for (const QPointer<QWidget> &window : windows_)
        if (window && window != except && window->isVisible())
            frames << window->frameGeometry();
    return frames;
}

WindowPlaces::Room ToolPlaces::RoomFor(const QWidget *window) const
{
    WindowPlaces::Room room;
    if (const QScreen *screen = owner_->screen())
        room.screen = screen->availableGeometry();
    room.owner = owner_->frameGeometry();
    room.others = OpenFrames(window);
    if (keepClear_)
        room.keepClear = keepClear_();
    return room;
}

void ToolPlaces::Place(QWidget *window, const std::function<void()> &fit)
{
    if (!windows_.contains(window)) {
        windows_ << window;
        window->installEventFilter(this);
    }
    if (!owner_->screen())
        return;
    // Where it was on this screen, at its size, while still on a screen and
    // clear of the windows open now.
    const QStringList kept = Read(Key(window)).split(u',');
    if (kept.size() == 4) {
        const QRect was(kept[0].toInt(), kept[1].toInt(), kept[2].toInt(), kept[3].toInt());
        if (const QScreen *screen = QGuiApplication::screenAt(QPoint(was.center().x(), was.top() + 8));
            screen && was.width() > 0 && was.height() > 0) {
            const QRect area = screen->availableGeometry();
            const QSize margins = FrameSize(window, QSize()) ;
            window->resize(was.size().boundedTo(area.size() - margins).expandedTo(window->minimumSize()));
            if (fit)
                fit();
            const QRect frame(was.topLeft(), FrameSize(window, window->size()));
            const QList<QRect> others = OpenFrames(window);
            if (std::none_of(others.cbegin(), others.cend(), [&frame](const QRect &other) { return other.intersects(frame); })) {
                window->move(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                             std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
                return;
            }
        }
    }
    const WindowPlaces::Room room = RoomFor(window);
    const QSize margins = FrameSize(window, QSize());
    window->resize(window->size().boundedTo(room.screen.size() - margins));
    if (fit)
        fit();
    window->move(WindowPlaces::Tile(FrameSize(window, window->size()), room));
}

void ToolPlaces::Keep(QWidget *window)
{
    if (!owner_->screen() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    Write(Key(window), QStringLiteral("%1,%2,%3,%4").arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height()));
}

void ToolPlaces::KeepAll()
{
    for (const QPointer<QWidget> &window : std::as_const(windows_))
        if (window && window->isVisible())
            Keep(window);
}

void ToolPlaces::Uncover(const QRect &rect)
{
    for (const QPointer<QWidget> &window : std::as_const(windows_)) {
        if (!window || !window->isVisible() || !window->frameGeometry().intersects(rect))
            continue;
        WindowPlaces::Room room = RoomFor(window);
        room.keepClear = rect;
        const QRect place(WindowPlaces::Tile(window->frameGeometry().size(), room), window->frameGeometry().size());
        if (!place.intersects(rect))
            window->move(place.topLeft());
    }
}

bool ToolPlaces::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && !window->isVisible())
            Keep(window);
    }
    return false;
}
