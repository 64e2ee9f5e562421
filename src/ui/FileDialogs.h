// The reader's own file dialogs: where to save an export, which backup to
// open. Where the system has no dialog of its own, Qt's lists every file in
// Chinese, its kinds and dates too, whatever the system's language.
#pragma once

#include <QString>

class QWidget;

// Asks where to save a file, suggesting `name` in the user's documents
// folder (their home where they have none); empty when the user cancels.
QString AskSavePath(QWidget *parent, const QString &title, const QString &name, const QString &filter);

// Asks which file to open, starting in `folder` or the nearest folder above
// it that exists (by default the user's documents folder); empty when the
// user cancels.
QString AskOpenPath(QWidget *parent, const QString &title, const QString &filter, const QString &folder = {});

// Asks for a folder, starting in `folder` or the nearest folder above it
// that exists (by default the user's home); empty when the user cancels.
QString AskFolder(QWidget *parent, const QString &title, const QString &folder = {});
