#include "Forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>

#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

TApplication *Application = nullptr;

namespace {

// Reads a text resource; a single trailing line break is not a line of its own.
QString ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

Qt::WindowFlags BorderFlags(const QString &icons)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    const QStringList names = icons.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString n = name.trimmed();
        if (n == QLatin1String("systemMenu"))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        else if (n == QLatin1String("minimize"))
            flags |= Qt::WindowMinimizeButtonHint;
        else if (n == QLatin1String("maximize"))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

// Runs an action the first time an object receives an event of one type, and
// then goes: a filter that waits for one event costs nothing afterwards.
class OnFirstEvent : public QObject
{
public:
    OnFirstEvent(QObject *target, QEvent::Type type, std::function<void()> action)
        : QObject(target)
        , type_(type)
        , action_(std::move(action))
    {
        target->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == type_) {
            watched->removeEventFilter(this);
            action_();
            deleteLater();
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

// Gives a text box its text the way the document takes it, without the box
// laying out (and so loading the fonts for) text that is not on screen yet.
void LoadLines(QPlainTextEdit *edit, const QString &text)
{
    QTextDocument *document = edit->document();
    document->setPlainText(text);
    document->setModified(false);
    // The caret at the start of the text when the box is first shown; until
    // then the box need not lay out any of its text.
    new OnFirstEvent(edit, QEvent::Show, [edit] { edit->moveCursor(QTextCursor::Start); });
}

// A text box paints its selection with the inactive colours while it lacks the
// focus. This keeps those equal to the plain text colours, also after a style
// sheet has given the box a palette of its own.
class SelectionHider : public QObject
{
public:
    explicit SelectionHider(QPlainTextEdit *edit)
        : QObject(edit)
    {
        edit->installEventFilter(this);
        Apply(edit);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::PaletteChange || type == QEvent::StyleChange)
            Apply(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static void Apply(QWidget *edit)
    {
        QPalette palette = edit->palette();
        const QBrush base = palette.brush(QPalette::Active, QPalette::Base);
        const QBrush text = palette.brush(QPalette::Active, QPalette::Text);
        if (palette.brush(QPalette::Inactive, QPalette::Highlight) == base
            && palette.brush(QPalette::Inactive, QPalette::HighlightedText) == text)
            return;
        palette.setBrush(QPalette::Inactive, QPalette::Highlight, base);
        palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, text);
        edit->setPalette(palette);
    }
};

// Reads a PNG file. Told the format and not to guess it, the reader loads
// no image plugins (otherwise it loads them all to ask each about the file).
QPixmap ReadPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// A picture from a PNG resource at `ratio` device pixels per pixel: above 1,
// drawn from the resource's "@2x" file where there is one (scaled to the exact
// ratio), so that it stays sharp.
QPixmap Picture(const QString &path, qreal ratio)
{
    if (ratio > 1 && path.endsWith(QLatin1String(".png"))) {
        QPixmap twice = ReadPng(path.chopped(4) + QLatin1String("@2x.png"));
        if (!twice.isNull()) {
            if (!qFuzzyCompare(ratio, 2.0))
                twice = twice.scaled((QSizeF(twice.size()) * (ratio / 2.0)).toSize(), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
            twice.setDevicePixelRatio(ratio);
            return twice;
        }
    }
    return ReadPng(path);
}

// Shows a label's `picture` at its screen's pixel density, again when the
// label moves to a screen of another density.
class SharpPicture : public QObject
{
public:
    SharpPicture(QLabel *label, const QString &path)
        : QObject(label)
        , path_(path)
    {
        label->installEventFilter(this);
        Apply(label);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ScreenChangeInternal)
            Apply(static_cast<QLabel *>(watched));
        return false;
    }

private:
    void Apply(QLabel *label)
    {
        const qreal ratio = label->devicePixelRatioF();
        if (!qFuzzyCompare(ratio, ratio_)) {
            ratio_ = ratio;
            label->setPixmap(Picture(path_, ratio));
        }
    }

    QString path_;
    qreal ratio_ = 0;
};

// Assistive technologies see a form as a window (a frame), not a pane.
QAccessibleInterface *FormAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TForm::TForm(QWidget *parent)
    : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(FormAccessible), true);
    Q_UNUSED(factoryInstalled);
}

void TForm::DoCreate()
{
    emit OnCreate();
}

void TForm::ApplyDescription()
{
    const QVariant icons = property("borderIcons");
    if (icons.isValid())
        overrideWindowFlags(BorderFlags(icons.toString())); // the native window does not exist yet
    centreOnShow_ = property("position").toString() == QLatin1String("screenCenter");

    const auto edits = findChildren<QPlainTextEdit *>();
    for (QPlainTextEdit *edit : edits) {
        const QVariant lines = edit->property("lines");
        if (lines.isValid())
            LoadLines(edit, ReadLines(lines.toString()));
        if (edit->property("hideSelection").toBool())
            new SelectionHider(edit);
    }

    const auto labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        const QString picture = label->property("picture").toString();
        if (!picture.isEmpty())
            new SharpPicture(label, picture);
    }

    const auto lists = findChildren<QListWidget *>();
    for (QListWidget *list : lists) {
        const int height = list->property("itemHeight").toInt();
        if (height <= 0)
            continue;
        list->setUniformItemSizes(true);
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSizeHint(QSize(0, height));
    }

    const auto bars = findChildren<QStatusBar *>();
    for (QStatusBar *bar : bars) {
        const QStringList widths = bar->property("panels").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &width : widths) {
            auto *panel = new QLabel(bar);
            panel->setFixedWidth(width.trimmed().toInt());
            bar->addWidget(panel);
        }
    }

    // A widget with a `fontName` or `fontHeight` has a font of its own: that
    // family (or its parent's) at that character height in pixels (or its
    // parent's), which the description's font element cannot say. Every other
    // widget takes its parent's font. Fonts are set on every widget, parents
    // first, because a style sheet in force stops the toolkit's own
    // inheritance of fonts. They are set after the texts: a text box given a
    // font while it holds no text lays out its empty line at once, and that
    // loads the font, even on a page that is not shown yet.
    QList<QWidget *> widgets = findChildren<QWidget *>();
    widgets.prepend(this);
    for (QWidget *widget : std::as_const(widgets)) {
        const QString family = widget->property("fontName").toString();
        const int height = widget->property("fontHeight").toInt();
        const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
        QFont font = parent ? parent->font() : widget->font();
        if (!family.isEmpty())
            font.setFamilies({family});
        if (height > 0)
            font.setPixelSize(height);
        widget->setFont(font);
    }
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (centreOnShow_) {
        centreOnShow_ = false;
        centreOnFrame_ = true;
        CentreOnScreen();
    }
}

bool TForm::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The window manager's frame is known only some time after the window is
    // mapped: once it is, centre the frame rather than the client area. The
    // user's first touch of the window ends the wait.
    if (centreOnFrame_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::NonClientAreaMouseButtonPress) {
            centreOnFrame_ = false;
        } else if (frameGeometry().size() != size()) {
            centreOnFrame_ = false;
            CentreOnScreen();
        }
    }
    return handled;
}

void TForm::CentreOnScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->geometry();
    const QSize frame = frameGeometry().size();
    move(available.x() + (available.width() - frame.width()) / 2,
         available.y() + (available.height() - frame.height()) / 2);
}

namespace {

// 撤销 for Undo, as Chinese desktops write it, where Qt's translation has
// the variant 撤消.
class StandardForms : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(source, "&Undo") == 0
            && (qstrcmp(context, "QWidgetTextControl") == 0 || qstrcmp(context, "QLineEdit") == 0))
            return QStringLiteral("撤销(&U)");
        return {};
    }
};

} // namespace

TApplication::TApplication(int &argc, char **argv)
{
    argc_ = argc > 0 ? 1 : 0;
    if (!QApplication::instance())
        ownApp_ = std::make_unique<QApplication>(argc_, argv);
    // The toolkit's own texts (the text boxes' standard menus, the buttons of
    // standard dialogs) in Chinese like everything else, whatever the
    // system's language.
    toolkitTexts_ = std::make_unique<QTranslator>();
    if (toolkitTexts_->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(toolkitTexts_.get());
        // Asked first: the usual form where Qt's translation has a variant.
        textsOverToolkit_ = std::make_unique<StandardForms>();
        QCoreApplication::installTranslator(textsOverToolkit_.get());
    }
    // Where the user's data folder is: ~/.local/share/Kestrova/brevandil.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("brevandil"));
#ifdef BREVANDIL_APP_ID
    // ties the windows to the desktop entry (the Wayland app id)
    QGuiApplication::setDesktopFileName(QStringLiteral(BREVANDIL_APP_ID));
#endif
    Application = this;
}

TApplication::~TApplication()
{
    // The application owns its forms and frees them before the toolkit goes.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
    forms_.clear();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // The icon for ratios 1 and 2, read as PNG files: a QIcon made from a
    // file name loads every image plugin to find the file's format.
    QIcon icon;
    icon.addPixmap(ReadPng(QStringLiteral(":/MAINICON.png")));
    icon.addPixmap(ReadPng(QStringLiteral(":/MAINICON@2x.png")));
    QApplication::setWindowIcon(icon);
    // Two Windows family names are used by the window's fonts. Where the
    // Windows fonts are installed they are used; elsewhere the nearest
    // Chinese fonts of the desktop stand in.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                               {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")});
}

void TApplication::Adopt(TForm *form)
{
    forms_.push_back(form);
    if (!mainForm_) {
        mainForm_ = form;
        // Closing the main form ends the program; its siblings go with it.
        form->setAttribute(Qt::WA_QuitOnClose, true);
    }
}

int TApplication::Run()
{
    if (!mainForm_)
        return 0;
#if defined(__GLIBC__)
    // Start-up frees much of what it makes on its way (the resources' and the
    // style sheet's texts as read and parsed, the text boxes' first layouts):
    // once the main form has been painted and the event loop is idle, the
    // free memory goes back to the system instead of staying in the process.
    new OnFirstEvent(mainForm_, QEvent::Paint, [] { QTimer::singleShot(0, qApp, [] { malloc_trim(0); }); });
#endif
    mainForm_->show();
    return QApplication::exec();
}

// The meta-object code with the code of its classes: start-up runs both.
#include "moc_Forms.cpp"
