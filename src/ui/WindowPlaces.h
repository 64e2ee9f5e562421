// Where the reader's own windows open. Each goes beside the main window, clear
// of it and of the others that are open, where the screen has room; where it
// has none, over as little of them as it can and never over the text's caret.
// A window the user has had open comes back where it was, at its size, on the
// same screen; the places are kept per screen, in the progress store's
// settings (so on disk only once recording is on).
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>

#include <functional>

class QScreen;
class QWidget;

namespace WindowPlaces {

// What a window is placed among, in global coordinates: the screen's free
// area, the main window's frame, the frames of the other windows open and
// what must stay in view (the caret, or the selection; may be empty).
struct Room
{
    QRect screen;
    QRect owner;
    QList<QRect> others;
    QRect keepClear;
};

// The top left corner for a frame of `size` in `room`.
QPoint Tile(QSize size, const Room &room);

// A screen as the places are kept by: its name and place in the desktop.
QString ScreenKey(const QScreen *screen);

} // namespace WindowPlaces

// The places of one main window's own windows.
class ToolPlaces : public QObject
{
    Q_OBJECT

public:
    // Of `owner`'s windows; `parent` owns it (by default the owner).
    explicit ToolPlaces(QWidget *owner, QObject *parent = nullptr);
    // The one of `owner`, made on first use.
    static ToolPlaces *Of(QWidget *owner);

    // Where places are kept beyond this run: read(key) gives a kept value or
    // an empty string, write(key, value) keeps one. Until given, and while
    // `available` says no, places are kept for this run only; once it says
    // yes, those are written too.
    struct Store
    {
        std::function<bool()> available;
        std::function<QString(const QString &)> read;
        std::function<void(const QString &, const QString &)> write;
    };
    void SetStore(Store store);
    // Writes the places of this run to the store, once it is available.
    void StoreAvailable();
    // What must stay in view (in global coordinates) when a window has to
    // cover part of the main window.
    void SetKeepClear(std::function<QRect()> keepClear) { keepClear_ = std::move(keepClear); }

    // Puts `window`, hidden, where it opens: where it was on this screen,
    // else tiled beside the main window. Its size is its own, or kept, then
    // made to fit its content by `fit`, if given, before it is placed.
    void Place(QWidget *window, const std::function<void()> &fit = {});
    // Keeps `window`'s place and size (it is being hidden, or the reader
    // closes). Windows placed here are kept as they hide.
    void Keep(QWidget *window);
    // Keeps every open window's place.
    void KeepAll();
    // Moves any of the windows open that covers `rect` (global) to where it
    // does not, if there is such a place.
    void Uncover(const QRect &rect);
    // The frames of the windows placed here that are open, but `except`.
    QList<QRect> OpenFrames(const QWidget *except = nullptr) const;
    // The room `window` is placed in: its screen, the others.
    WindowPlaces::Room RoomFor(const QWidget *window) const;
    // The frame `window` will have for a client area of `size` (its own
    // margins once it has a frame, else the owner's).
    QSize FrameSize(const QWidget *window, QSize size) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString Key(const QWidget *window) const;
    QString Read(const QString &key);
    void Write(const QString &key, const QString &value);

    QWidget *owner_;
    Store store_;
    std::function<QRect()> keepClear_;
    // This run's places, by key; those not yet in the store.
    QHash<QString, QString> places_;
    QSet<QString> unwritten_;
    QList<QPointer<QWidget>> windows_;
};
