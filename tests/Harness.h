// Builds the reader's window the way start-up does, for the tests.
#pragma once

#include "Forms.h"
#include "PracticeWindow.h"
#include "StdCtrls.h"
#include "Themes.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

struct Reader
{
    int argc = 1;
    char name[10] = "brevandil";
    char *argv[2] = {name, nullptr};
    TApplication application{argc, argv};
    bool styled = false;

    explicit Reader(bool show = true)
    {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        styled = TStyleManager::TrySetStyle(QStringLiteral("Sky"), false);
        Application->CreateForm(Form1);
        if (show) {
            Form1->show();
            QApplication::setActiveWindow(Form1);
        }
    }

    ~Reader()
    {
        // A line edit's clear button fades in or out (160 ms) by an animation
        // that has no parent and deletes itself when it ends: those running
        // end while the application still runs, as they would for a user.
        const auto clearButtons = [] {
            QList<QWidget *> buttons;
            const QList<QWidget *> widgets = QApplication::allWidgets();
            for (QWidget *widget : widgets)
                if (widget->inherits("QLineEditIconButton"))
                    buttons << widget;
            return buttons;
        };
        if (clearButtons().isEmpty())
            return;
        QTest::qWait(250);
        // One that began its fade meanwhile: until it ends.
        const bool settled = QTest::qWaitFor([&clearButtons] {
            const QList<QWidget *> buttons = clearButtons();
            return std::none_of(buttons.cbegin(), buttons.cend(), [](QWidget *button) {
                const qreal opacity = button->property("opacity").toReal();
                return opacity > 0 && opacity < 1;
            });
        }, 1000);
        Q_UNUSED(settled); // (if not, the leak checker says so)
        QTest::qWait(50);
    }
};

// Starts `reader` with no data of the program's: on Linux in a new data
// folder, kept in `data` while it runs; on Windows, where the user's
// application data is the system's to say, with the program's folder in it
// removed. Where the program's data folder (Kestrova) is, or "" when its
// place could not be found or emptied.
inline QString StartWithoutData(std::unique_ptr<Reader> &reader, std::unique_ptr<QTemporaryDir> &data)
{
#ifdef Q_OS_WIN
    Q_UNUSED(data);
    reader = std::make_unique<Reader>();
    QDir root(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!root.cd(QStringLiteral("../.."))
        || !QDir(root.absolutePath() + QStringLiteral("/Kestrova")).removeRecursively())
        return {};
    return root.absolutePath();
#else
    data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", QFile::encodeName(data->path()));
    reader = std::make_unique<Reader>();
    return data->path();
#endif
}

// Where a row of the category list is on screen, scrolling it into view first.
inline QPoint CategoryCentre(int row)
{
    QListWidgetItem *item = Form1->ListBox1->item(row);
    Form1->ListBox1->scrollToItem(item);
    return Form1->ListBox1->visualItemRect(item).center();
}

// A click on a row of the category list, as the user makes it.
inline void ClickCategory(int row)
{
    QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, CategoryCentre(row));
}

// What a modal message box showed before it was dismissed.
struct SeenBox
{
    bool shown = false;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Runs `action`, and dismisses the first modal message box it opens with its
// first button, recording what the box showed.
inline SeenBox WatchModal(const std::function<void()> &action)
{
    SeenBox seen;
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, timer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.shown = true;
        seen.text = box->text();
        seen.icon = box->icon();
        const auto buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            seen.buttons << button->text();
        timer->stop();
        buttons.first()->click();
    });
    timer->start();
    action();
    delete timer;
    return seen;
}

// Types `text` into `widget` as a user does: ASCII from the keyboard, every
// run of other characters committed by the input method.
inline void TypeText(QWidget *widget, const QString &text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        const bool ascii = text[i].unicode() < 0x80;
        while (end < text.size() && (text[end].unicode() < 0x80) == ascii)
            ++end;
        if (ascii) {
            QTest::keyClicks(widget, text.mid(i, end - i));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(i, end - i));
            QApplication::sendEvent(widget, &commit);
        }
        i = end;
    }
}

// The number of the full text's top line in view.
inline int TopLine()
{
    return Form1->Memo2->cursorForPosition(QPoint(1, 1)).blockNumber();
}

// The state after a successful jump to the first occurrence of `name`.
inline void VerifyJumpedTo(const QString &name)
{
    const QString text = Form1->Memo2->document()->toRawText();
    const qsizetype k = text.indexOf(name);
    QVERIFY(k >= 0);
    const QTextCursor cursor = Form1->Memo2->textCursor();
    QCOMPARE(cursor.selectionStart(), k);
    QCOMPARE(cursor.selectionEnd(), k + name.size());
    QCOMPARE(cursor.position(), k + name.size()); // the caret at the end
    QCOMPARE(cursor.selectedText(), name);
    QCOMPARE(QApplication::focusWidget(), Form1->Memo2);

    const int line = cursor.blockNumber();
    const QScrollBar *bar = Form1->Memo2->verticalScrollBar();
    if (bar->value() == bar->maximum() && TopLine() != line) // the last screenful
        QVERIFY(Form1->Memo2->viewport()->rect().contains(Form1->Memo2->cursorRect(cursor)));
    else
        QCOMPARE(TopLine(), line);
}

// Runs `open`, which opens a menu, and chooses the menu's item `text`.
// Whether the menu had that item.
inline bool ChooseFromMenu(const QString &text, const std::function<void()> &open)
{
    bool found = false;
    QTimer::singleShot(0, [&found, text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == text)
                chosen = action;
        menu->close();
        if (chosen) {
            found = true;
            chosen->trigger();
        }
    });
    open();
    return found;
}

// Opens `target`'s context menu (by the mouse at `at`, or by the menu key)
// and chooses its item `text`. Whether the menu had that item.
inline bool ChooseFromContextMenu(QWidget *target, QContextMenuEvent::Reason reason, const QString &text,
                                  QPoint at = QPoint(10, 10))
{
    return ChooseFromMenu(text, [target, reason, at] {
        QContextMenuEvent event(reason, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    });
}

// Ctrl+R in the full text, as the user presses it: the practice window, on
// the formula at the caret, made the active window.
inline PracticeWindow *OpenPracticeAtCaret()
{
    QApplication::setActiveWindow(Form1);
    Form1->Memo2->setFocus();
    QTest::keyClick(Form1->Memo2, Qt::Key_R, Qt::ControlModifier);
    auto *practice = Form1->findChild<PracticeWindow *>();
    if (practice)
        QApplication::setActiveWindow(practice);
    return practice;
}

// What a screen reader is told while it lives: each notification as it
// appears (a screen reader speaks one as it is shown), with what its
// accessible interface says, and each widget that took the keyboard. (On
// the offscreen platform Qt sends no accessibility events; the desktop test
// hears them through Orca.)
#include "Announcer.h"

#include <QAccessible>
#include <QPointer>

class HeardEvents : public QObject
{
public:
    HeardEvents() { qApp->installEventFilter(this); }
    ~HeardEvents() override { qApp->removeEventFilter(this); }

    void Clear()
    {
        notifications_.clear();
        focused_.clear();
    }
    // What notifications said, in order.
    QStringList Notifications() const { return notifications_; }
    // The widgets of `window` that took the keyboard.
    QList<QWidget *> FocusesIn(const QWidget *window) const
    {
        QList<QWidget *> found;
        for (const QPointer<QWidget> &widget : focused_)
            if (widget && widget->window() == window)
                found << widget;
        return found;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<Announcer *>(watched)) {
            QAccessibleInterface *note = QAccessible::queryAccessibleInterface(watched);
            if (note && note->role() == QAccessible::Notification)
                notifications_ << note->text(QAccessible::Name);
        } else if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            focused_ << static_cast<QWidget *>(watched);
        }
        return false;
    }

private:
    QStringList notifications_;
    QList<QPointer<QWidget>> focused_;
};
