// What the reader offers beyond its window's own controls: text zoom in both
// text boxes, the find window (Ctrl+F, F3, Shift+F3) and recitation practice
// (Ctrl+R), reached by keys and the text boxes' context menus. The windows
// are made when first asked for.
#pragma once

#include <QObject>
#include <QPointer>

class ComparisonWindow;
class CompositionWindow;
class HerbIndexWindow;
class FindWindow;
class PracticeWindow;
class ProgressWindow;
namespace Progress {
class Tracker;
}
namespace Sync {
class Link;
class SyncWindow;
}
class QPlainTextEdit;
class TForm1;
class ToolPlaces;
struct FindResult;
namespace Readings {
struct ExportOptions;
}

class ReaderTools : public QObject
{
    Q_OBJECT

public:
    explicit ReaderTools(TForm1 *form);
    // Keeps the places of the windows open.
    ~ReaderTools() override;

    // The find window, made on first use.
    FindWindow *Find();

    void OpenFind();
    // The practice window, made on first use, on the formula at text offset
    // `position` of the full text (by default where its caret is).
    void OpenPractice(int position = -1);
    // The practice on what the find found: `length` characters at `position`.
    void PractiseFound(int position, int length);
    // The next (or previous) place where the last query occurs, after (or
    // before) the selection in the full text, wrapping at the ends.
    void FindNext(bool backwards = false);
    // The student's progress, read when first needed.
    Progress::Tracker *Tracker();
    // The practice window on today's review.
    void OpenReview();
    // The progress window, made on first use.
    void OpenProgress();
    // The sync window, from the progress window, made on first use.
    void OpenSync();
    // The 组成 of the formula at the full text's caret, made on first use.
    void OpenComposition();
    // 药物索引, made on first use.
    void OpenHerbIndex();
    // Two to four formulas (keys of the composition table) side by side.
    void Compare(const QStringList &keys);
    // Asks whether of the whole text or of the category at the caret, and
    // in which form: pages with each formula's herbs and verse (组成表), a
    // sheet to write the herbs on (组成默写纸), or the table as CSV; then
    // writes it to `path`, or where the user chooses when none is given.
    void ExportComposition(QString path = {});
    // Writes the full text with its readings as a web page to `path`, or
    // where the user chooses when none is given; a message if it cannot.
    void ExportReadings(QString path = {});
    // Asks whether of the whole text or of the category at the caret, and
    // with or without the readings, then writes that recitation sheet to
    // `path`, or where the user chooses when none is given.
    void ExportSheet(QString path = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void GoTo(const FindResult &result);
    // Says that an export the user chose a place for (`asked`) was written.
    void Exported(const QString &title, const QString &path, bool asked);
    // Writes the pages `options` ask for of `text` to `path`, or where the
    // user chooses, suggesting a name that says what they hold (`category`:
    // the name of options.category).
    void WritePages(const QString &text, QString path, const Readings::ExportOptions &options, const QString &category);
    void Highlight(const QString &query);
    // Shows page 2 with the line at offset `top` as the view's top line and
    // [start, start + length) selected, the caret at its end and the focus
    // in the box.
    void ShowInText(int top, int start, int length);
    // Where the full text's caret, or its selection, is drawn on the screen;
    // empty when it is not in view.
    QRect CaretArea() const;

    TForm1 *form_;
    QPointer<FindWindow> find_;
    PracticeWindow *Practice();

    QPointer<PracticeWindow> practice_;
    QPointer<ProgressWindow> progress_;
    QPointer<CompositionWindow> composition_;
    QPointer<HerbIndexWindow> herbIndex_;
    QPointer<ComparisonWindow> comparison_;
    Progress::Tracker *tracker_ = nullptr;
    ToolPlaces *places_;
    // Sharing the progress with other computers: made with the tracker when
    // it is on, else when the sync window is first opened.
    Sync::Link *Link();
    Sync::Link *link_ = nullptr;
    QPointer<Sync::SyncWindow> sync_;
};
