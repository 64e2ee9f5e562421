// The two system calls the window makes, over their Qt equivalents.
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

enum : unsigned { WM_VSCROLL = 0x0115 };
enum : int { SB_BOTTOM = 7 };
enum : int { SW_SHOWNORMAL = 1 };

// Opens `file`, an absolute URL, with the desktop's default handler for its
// scheme. The URL goes to the handler as one argument, never through a shell.
// Returns a value above 32 on success, as callers of this interface expect;
// the verb, parameters, directory and show command have no counterpart here.
std::intptr_t ShellExecuteW(QWidget *owner, const QString &operation, const QString &file,
                            const QString &parameters, const QString &directory, int showCommand);

// Sends a window message. Only WM_VSCROLL with SB_BOTTOM is understood: it
// scrolls a scroll area to the end of its vertical range. Returns 0.
std::intptr_t SendMessageW(QWidget *window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
