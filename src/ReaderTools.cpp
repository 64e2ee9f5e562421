#include "ReaderTools.h"

#include "Composition.h"
#include "ComparisonWindow.h"
#include "CompositionWindow.h"
#include "HerbIndexWindow.h"
#include "Placement.h"
#include "FindWindow.h"
#include "PracticeWindow.h"
#include "ProgressWindow.h"
#include "Session.h"
#include "ReadingTips.h"
#include "ReadingsExport.h"
#include "SheetDialog.h"
#include "TextAccessibility.h"
#include "TextIndex.h"
#include "TextZoom.h"
#include "FileDialogs.h"
#include "Link.h"
#include "SyncWindow.h"
#include "ToolWindow.h"
#include "Tracker.h"
#include "Unit1.h"
#include "WinApi.h"
#include "WindowPlaces.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabWidget>

namespace {

// Soft highlights for the occurrences of the query: at most this many.
constexpr int MaxHighlights = 5000;

// Where an export goes: `path` when given, else where the user chooses,
// suggesting `name`; empty when they cancel.
QString ExportPath(QWidget *parent, const QString &title, const QString &name, const QString &filter, const QString &path)
{
    return path.isEmpty() ? AskSavePath(parent, title, name, filter) : path;
}

} // namespace

ReaderTools::ReaderTools(TForm1 *form)
    : QObject(form)
    , form_(form)
    , places_(new ToolPlaces(form, this))
{
    // The windows' places are kept with the progress: read from its store
    // once there is one, and written there (to disk once recording is on).
    places_->SetStore({[this] { return tracker_ || QFileInfo::exists(Progress::Tracker::DefaultPath()); },
                       [this](const QString &key) { return Tracker()->Setting(key); },
                       [this](const QString &key, const QString &value) { Tracker()->SetSetting(key, value); }});
    places_->SetKeepClear([this] { return CaretArea(); });
    // Tooltips (the readings', the herbs') in the face of the reader's own
    // windows, at a size that reads as easily as the text.
    QApplication::setFont(Face(QStringLiteral("微软雅黑"), 14), "QTipLabel");
    // Each character's place as drawn, for magnifiers and mouse review.
    PlainTextAccessible::Install({form->Memo1, form->Memo2});
    for (QPlainTextEdit *edit : {form->Memo1, form->Memo2}) {
        new TextZoom(edit);
        new ReadingTips(edit);
        edit->installEventFilter(this);           // the menu key
        edit->viewport()->installEventFilter(this); // the right mouse button
    }
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), form);
    connect(find, &QShortcut::activated, this, &ReaderTools::OpenFind);
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), form);
    connect(next, &QShortcut::activated, this, [this] { FindNext(false); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), form);
    connect(previous, &QShortcut::activated, this, [this] { FindNext(true); });
    // From anywhere in the window: on the introduction's page it turns to
    // the full text first.
    auto *practise = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), form);
    connect(practise, &QShortcut::activated, this, [this] {
        form_->PageControl1->setCurrentWidget(form_->TabSheet2);
        OpenPractice();
    });
    auto *review = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), form);
    connect(review, &QShortcut::activated, this, &ReaderTools::OpenReview);
    auto *progress = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), form);
    connect(progress, &QShortcut::activated, this, &ReaderTools::OpenProgress);
    // From anywhere in the window: on the introduction's page it turns to
    // the full text first, whose caret the window follows.
    auto *herbs = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), form);
    connect(herbs, &QShortcut::activated, this, &ReaderTools::OpenHerbIndex);
    // The 组成 window opens without the keyboard, which stays in the text;
    // pressed again while it is open, the keys go into it.
    auto *composition = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), form);
    connect(composition, &QShortcut::activated, this, [this] {
        form_->PageControl1->setCurrentWidget(form_->TabSheet2);
        if (composition_ && composition_->isVisible())
            composition_->Enter();
        else
            OpenComposition();
    });
}

ReaderTools::~ReaderTools()
{
    places_->KeepAll();
    // The sync link tells the tracker to the last that sharing ends: it goes
    // before the tracker, which was made before it.
    delete link_;
    link_ = nullptr;
}

void ReaderTools::OpenHerbIndex()
{
    if (!herbIndex_) {
        herbIndex_ = new HerbIndexWindow(form_, form_->Memo2);
        connect(herbIndex_, &HerbIndexWindow::Chosen, this, &ReaderTools::ShowInText);
        connect(herbIndex_, &HerbIndexWindow::Practise, this, [this](const QString &key) { Practice()->OpenKey(key); });
        connect(herbIndex_, &HerbIndexWindow::Compare, this, &ReaderTools::Compare);
    }
    herbIndex_->Open();
}

void ReaderTools::Compare(const QStringList &keys)
{
    if (!comparison_)
        comparison_ = new ComparisonWindow(form_);
    comparison_->Open(keys);
}

void ReaderTools::OpenComposition()
{
    if (!composition_)
    {
        composition_ = new CompositionWindow(form_, form_->Memo2);
        connect(composition_, &CompositionWindow::Compare, this, &ReaderTools::Compare);
        connect(composition_, &CompositionWindow::Practise, this, [this](const QString &key) { Practice()->OpenKey(key); });
    }
    composition_->Open();
}

void ReaderTools::ExportComposition(QString path)
{
    // Pages to read or to write on, as the 默写纸 are, or the table.
    const QString text = form_->Memo2->toPlainText();
    const TextIndex::Index index = TextIndex::Read(text);
    const int category = index.CategoryAt(index.LineAt(form_->Memo2->textCursor().position()));
    const QString categoryName = category >= 0 ? index.categories[category].name : QString();
    SheetDialog dialog(form_, categoryName, SheetDialog::Of::Composition);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString title = QStringLiteral("导出组成表");
    const bool asked = path.isEmpty();
    const bool whole = dialog.WholeText() || category < 0;
    if (dialog.CompositionForm() != SheetDialog::Form::Csv) {
        Readings::ExportOptions options;
        options.content = Readings::Content::Composition;
        options.sheet = dialog.CompositionForm() == SheetDialog::Form::Sheet;
        options.pinyin = dialog.Pinyin();
        options.category = whole ? -1 : category;
        WritePages(text, path, options, categoryName);
        return;
    }
    const QString name = whole ? QStringLiteral("组成表-全书.csv") : QStringLiteral("组成表-%1.csv").arg(categoryName);
    path = ExportPath(form_, title, name, QStringLiteral("CSV (*.csv)"), path);
    if (path.isEmpty())
        return;
    // A byte-order mark, so that spreadsheets read the Chinese as UTF-8.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("\xEF\xBB\xBF") < 0
        || file.write(Composition::Csv(Composition::BuiltIn(), whole ? QString() : categoryName).toUtf8()) < 0
        || !file.commit())
        QMessageBox::warning(form_, title, QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    else
        Exported(title, path, asked);
}

Progress::Tracker *ReaderTools::Tracker()
{
    if (!tracker_) {
        tracker_ = new Progress::Tracker(this);
        // The 附方 of the book's verses, whose 组成 and 方名 are cards too.
        tracker_->SetDerived(&Practice::DerivedFormulas);
        places_->StoreAvailable();
        // Shared with other computers: what they did is merged now.
        if (!tracker_->Setting(Sync::Link::FolderKey).isEmpty())
            Link();
    }
    return tracker_;
}

Sync::Link *ReaderTools::Link()
{
    if (!link_)
        link_ = new Sync::Link(Tracker(), this);
    return link_;
}

void ReaderTools::OpenSync()
{
    if (!sync_)
        sync_ = new Sync::SyncWindow(progress_ ? static_cast<QWidget *>(progress_) : form_, Link());
    sync_->Open();
}

PracticeWindow *ReaderTools::Practice()
{
    if (!practice_) {
        practice_ = new PracticeWindow(form_, form_->Memo2, Tracker());
        // The progress window is reached from the practice too.
        auto *progress = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), practice_);
        connect(progress, &QShortcut::activated, this, &ReaderTools::OpenProgress);
    }
    return practice_;
}

void ReaderTools::OpenReview()
{
    Practice()->OpenQueue(Tracker()->Today());
}

void ReaderTools::OpenProgress()
{
    if (!progress_) {
        progress_ = new ProgressWindow(form_, Tracker());
        // A formula of the map, practised in the map's kind.
        connect(progress_, &ProgressWindow::Practise, this, [this](const QString &key, Progress::Kind kind) {
            Practice()->SetKind(kind);
            Practice()->OpenKey(key);
        });
        connect(progress_, &ProgressWindow::Review, this, &ReaderTools::OpenReview);
        connect(progress_, &ProgressWindow::SyncAsked, this, &ReaderTools::OpenSync);
    }
    if (link_ && link_->On())
        link_->Merge();
    progress_->Open();
}

void ReaderTools::ExportReadings(QString path)
{
    WritePages(form_->Memo2->toPlainText(), path, {}, QString());
}

void ReaderTools::ExportSheet(QString path)
{
    const QString text = form_->Memo2->toPlainText();
    const TextIndex::Index index = TextIndex::Read(text);
    const int category = index.CategoryAt(index.LineAt(form_->Memo2->textCursor().position()));
    const QString categoryName = category >= 0 ? index.categories[category].name : QString();
    SheetDialog dialog(form_, categoryName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Readings::ExportOptions options;
    options.sheet = true;
    options.pinyin = dialog.Pinyin();
    options.category = dialog.WholeText() ? -1 : category;
    WritePages(text, path, options, categoryName);
}

void ReaderTools::WritePages(const QString &text, QString path, const Readings::ExportOptions &options,
                             const QString &category)
{
    // Titled as the menu's command, named for what the file holds.
    const QString kind = Readings::KindName(options);
    const QString title = options.content == Readings::Content::Composition ? QStringLiteral("导出组成表")
                                                                            : QStringLiteral("导出") + kind;
    const bool asked = path.isEmpty();
    path = ExportPath(form_, title, Readings::DefaultFileName(options, category), QStringLiteral("网页 (*.html *.htm)"),
                      path);
    if (path.isEmpty())
        return;
    QString error;
    if (!Readings::WriteExport(text, path, &error, options))
        QMessageBox::warning(form_, title, error);
    else
        Exported(title, path, asked);
}

void ReaderTools::Exported(const QString &title, const QString &path, bool asked)
{
    // Said where it was asked for, on screen and so to a screen reader; the
    // main window's status bar stays as it is.
    if (asked)
        QMessageBox::information(form_, title, QStringLiteral("已写入 %1").arg(QDir::toNativeSeparators(path)));
}

FindWindow *ReaderTools::Find()
{
    if (!find_) {
        find_ = new FindWindow(form_, form_->Memo2);
        connect(find_, &FindWindow::Chosen, this, &ReaderTools::GoTo);
        connect(find_, &FindWindow::Refreshed, this, &ReaderTools::Highlight);
        connect(find_, &FindWindow::Practise, this, &ReaderTools::PractiseFound);
        connect(find_, &FindWindow::Compare, this, &ReaderTools::Compare);
    }
    return find_;
}

void ReaderTools::OpenFind()
{
    Find()->Open();
}

void ReaderTools::OpenPractice(int position)
{
    Practice()->OpenAt(position >= 0 ? position : form_->Memo2->textCursor().position());
}

void ReaderTools::PractiseFound(int position, int length)
{
    // The characters found may name a 附方 (异功散 in 四君子汤's verse): its
    // own drill, not that of the formula whose verse it is in.
    const Composition::Placement &placement = Composition::PlacementOf(form_->Memo2->document());
    for (int at = position; at < position + length; ++at) {
        const std::optional<Composition::Placement::Found> found = placement.At(at);
        const Composition::Formula *named = found ? Composition::BuiltIn().Find(found->formula) : nullptr;
        if (named && named->Derived()) {
            Practice()->OpenKey(named->key);
            return;
        }
    }
    OpenPractice(position);
}

bool ReaderTools::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+F10 opens a text box's menu, as the menu key does, at the caret.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *edit = qobject_cast<QPlainTextEdit *>(watched);
        if (!edit || key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
            return false;
        const QPoint at = edit->viewport()->mapTo(edit, edit->cursorRect().bottomLeft());
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
        QCoreApplication::sendEvent(edit, &menu);
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto *edit = qobject_cast<QPlainTextEdit *>(watched);
        if (!edit)
            edit = static_cast<QPlainTextEdit *>(watched->parent());
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu(menuEvent->pos()));
        menu->addSeparator();
        QAction *find = menu->addAction(QStringLiteral("查找…"));
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        connect(find, &QAction::triggered, this, &ReaderTools::OpenFind);
        if (edit == form_->Memo2) {
            // The formula where the menu was opened: under the pointer, or
            // at the caret when the menu key opened it.
            int position = edit->textCursor().position();
            if (menuEvent->reason() == QContextMenuEvent::Mouse) {
                const QPoint at = watched == edit ? edit->viewport()->mapFrom(edit, menuEvent->pos()) : menuEvent->pos();
                position = edit->cursorForPosition(at).position();
            }
            QAction *practise = menu->addAction(QStringLiteral("背诵此方"));
            practise->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
            connect(practise, &QAction::triggered, this, [this, position] { OpenPractice(position); });
            QAction *review = menu->addAction(QStringLiteral("今日复习"));
            review->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
            connect(review, &QAction::triggered, this, &ReaderTools::OpenReview);
            QAction *exportReadings = menu->addAction(QStringLiteral("导出注音版…"));
            connect(exportReadings, &QAction::triggered, this, [this] { ExportReadings(); });
            QAction *exportSheet = menu->addAction(QStringLiteral("导出默写纸…"));
            connect(exportSheet, &QAction::triggered, this, [this] { ExportSheet(); });
            QAction *composition = menu->addAction(QStringLiteral("组成"));
            composition->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
            connect(composition, &QAction::triggered, this, [this, edit, position] {
                QTextCursor cursor = edit->textCursor();
                cursor.setPosition(position);
                edit->setTextCursor(cursor);
                OpenComposition();
            });
            QAction *exportComposition = menu->addAction(QStringLiteral("导出组成表…"));
            connect(exportComposition, &QAction::triggered, this, [this] { ExportComposition(); });
        }
        QAction *herbIndex = menu->addAction(QStringLiteral("药物索引…"));
        herbIndex->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
        connect(herbIndex, &QAction::triggered, this, &ReaderTools::OpenHerbIndex);
        QAction *progress = menu->addAction(QStringLiteral("学习进度"));
        progress->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        connect(progress, &QAction::triggered, this, &ReaderTools::OpenProgress);
        menu->exec(menuEvent->globalPos());
        return true;
    }
    return false;
}

void ReaderTools::ShowInText(int top, int start, int length)
{
    QPlainTextEdit *edit = form_->Memo2;
    form_->PageControl1->setCurrentWidget(form_->TabSheet2);
    const int end = edit->document()->characterCount() - 1;
    top = qBound(0, top, end);
    start = qBound(0, start, end);
    length = qBound(0, length, end - start);
    // As the category jump does: from the end of the text, bringing a
    // position into view scrolls back just far enough that its line is the
    // top line. Then the selection, which lies below the top line.
    SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(top);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    edit->setFocus();
    // The place in view: none of the reader's windows over it.
    places_->Uncover(CaretArea());
}

QRect ReaderTools::CaretArea() const
{
    const QPlainTextEdit *edit = form_->Memo2;
    if (!edit->isVisible())
        return {};
    const QTextCursor cursor = edit->textCursor();
    QTextCursor start = cursor, end = cursor;
    start.setPosition(cursor.selectionStart());
    end.setPosition(cursor.selectionEnd());
    const QRect drawn = edit->cursorRect(start).united(edit->cursorRect(end)).intersected(edit->viewport()->rect());
    if (drawn.isEmpty())
        return {};
    return QRect(edit->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()).adjusted(-4, -2, 4, 2);
}

void ReaderTools::GoTo(const FindResult &result)
{
    ShowInText(result.top, result.select, result.selectLength);
}

void ReaderTools::FindNext(bool backwards)
{
    FindWindow *find = Find();
    const QString query = find->Query();
    if (query.trimmed().isEmpty()) {
        find->Open();
        return;
    }
    QPlainTextEdit *edit = form_->Memo2;
    const QList<Span> spans = find->Search().Occurrences(query);
    if (spans.isEmpty()) {
        QApplication::beep();
        return;
    }
    const int from = edit->textCursor().selectionStart();
    const Span *chosen = nullptr;
    if (backwards) {
        for (auto it = spans.crbegin(); it != spans.crend() && !chosen; ++it)
            if (it->start < from)
                chosen = &*it;
        if (!chosen)
            chosen = &spans.last();
    } else {
        for (const Span &span : spans)
            if (span.start > from) {
                chosen = &span;
                break;
            }
        if (!chosen)
            chosen = &spans.first();
    }
    // The formula holding the place shows whole, from its title line.
    const TextIndex::Index &index = find->Search().Index();
    ShowInText(index.LineStart(index.TopLineFor(index.LineAt(chosen->start))), chosen->start, chosen->length);
}

void ReaderTools::Highlight(const QString &query)
{
    QPlainTextEdit *edit = form_->Memo2;
    QList<QTextEdit::ExtraSelection> selections;
    if (!query.trimmed().isEmpty()) {
        const QList<Span> spans = Find()->Search().Occurrences(query);
        QTextCharFormat soft;
        soft.setBackground(QColor(0xff, 0xee, 0x99));
        QTextCursor cursor(edit->document());
        for (qsizetype i = 0; i < spans.size() && i < MaxHighlights; ++i) {
            cursor.setPosition(spans[i].start);
            cursor.setPosition(spans[i].start + spans[i].length, QTextCursor::KeepAnchor);
            selections.append({cursor, soft});
        }
    }
    edit->setExtraSelections(selections);
}
