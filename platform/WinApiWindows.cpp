// The two system calls on Windows: the shell opens the links, and a window
// message scrolls a text box.
#include <windows.h>
#include <shellapi.h>

#include "WinApi.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <QWidget>

std::intptr_t ShellExecuteW(QWidget *owner, const QString &operation, const QString &file,
                            const QString &parameters, const QString &directory, int showCommand)
{
    // The shell runs programs and opens files as readily as it opens web
    // pages, and takes "C:/x.exe" for a URL: only web addresses reach it.
    const QUrl url(file, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return SE_ERR_FNF;
    const auto wide = [](const QString &text) {
        return text.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(text.utf16());
    };
    const HWND window = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const HINSTANCE result = ::ShellExecuteW(window, wide(operation), wide(file),
                                             wide(parameters), wide(directory), showCommand);
    return reinterpret_cast<std::intptr_t>(result);
}

namespace {

// Qt draws a text box into its top-level window; the box has no window handle
// of its own for a message to go to. A message-only window stands for it: its
// procedure passes the scroll on to the box, and it goes when the box goes.
class ScrollHandle : public QObject
{
public:
    static HWND For(QAbstractScrollArea *area)
    {
        QObject *found = area->findChild<QObject *>(Name(), Qt::FindDirectChildrenOnly);
        auto *handle = found ? static_cast<ScrollHandle *>(found) : new ScrollHandle(area);
        return handle->window_;
    }

    ~ScrollHandle() override
    {
        if (window_)
            DestroyWindow(window_);
    }

private:
    explicit ScrollHandle(QAbstractScrollArea *area)
        : QObject(area)
        , area_(area)
    {
        setObjectName(Name());
        window_ = CreateWindowExW(0, ClassName(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (window_)
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    // Found among the box's children by its name (the class has no meta-object of its own).
    static QString Name() { return QStringLiteral("BrevandilScrollHandle"); }

    static LPCWSTR ClassName()
    {
        static const ATOM atom = [] {
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = &Procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"BrevandilScrollHandle";
            return RegisterClassW(&windowClass);
        }();
        return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom));
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_BOTTOM) {
            auto *self = reinterpret_cast<ScrollHandle *>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self && self->area_)
                self->area_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    QPointer<QAbstractScrollArea> area_;
    HWND window_ = nullptr;
};

} // namespace

std::intptr_t SendMessageW(QWidget *window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(window);
    if (!area)
        return 0;
    const HWND handle = ScrollHandle::For(area);
    if (!handle)
        return 0;
    return ::SendMessageW(handle, message, wParam, lParam);
}
