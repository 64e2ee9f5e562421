// The two system calls the window makes. On Windows they are the system's own
// (WinApiWindows.cpp); elsewhere Qt stands in for them (WinApi.cpp).
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// The system's own values; where the system's headers are included first,
// their definitions stand.
#ifndef WM_VSCROLL
enum : unsigned { WM_VSCROLL = 0x0115 };
#endif
#ifndef SB_BOTTOM
enum : int { SB_BOTTOM = 7 };
#endif
#ifndef SW_SHOWNORMAL
enum : int { SW_SHOWNORMAL = 1 };
#endif

// Opens `file`, an absolute URL, with the desktop's default handler for its
// scheme; anything else is refused (2, file not found) before it reaches the
// shell. The URL goes to the handler as one argument, never through a command
// line. Returns a value above 32 on success, as callers of this interface
// expect. Away from Windows the verb, parameters, directory and show command
// have no counterpart.
std::intptr_t ShellExecuteW(QWidget *owner, const QString &operation, const QString &file,
                            const QString &parameters, const QString &directory, int showCommand);

// Sends a window message to a scroll area. Only WM_VSCROLL with SB_BOTTOM is
// understood: it scrolls the area to the end of its vertical range. Returns 0.
std::intptr_t SendMessageW(QWidget *window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
