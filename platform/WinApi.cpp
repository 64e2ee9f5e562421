#include "WinApi.h"

#include <QAbstractScrollArea>
#include <QDesktopServices>
#include <QScrollBar>
#include <QUrl>

std::intptr_t ShellExecuteW(QWidget *, const QString &, const QString &file, const QString &, const QString &,
                            int)
{
    const QUrl url(file, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return 2; // file not found
    return QDesktopServices::openUrl(url) ? 42 : 31; // 31: no association
}

std::intptr_t SendMessageW(QWidget *window, unsigned message, std::uintptr_t wParam, std::intptr_t)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(window);
    if (area && message == WM_VSCROLL && wParam == SB_BOTTOM)
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    return 0;
}
