#include "DrillPane.h"

#include "Placement.h"
#include "Recitation.h"
#include "ToolWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The marks, as the checked verse lines have them.
const QString RightStyle = QStringLiteral("color:#1b6e2a; font-weight:bold;");
const QString WrongStyle = QStringLiteral("color:#c0181f; text-decoration:underline;");
const QString MissingStyle = QStringLiteral("color:#c05a00; background-color:#fde8cf; text-decoration:underline;");
const QString ExtraStyle = QStringLiteral("color:#3b5a9a; background-color:#e3e9f6; text-decoration:line-through;");
const QString GivenStyle = QStringLiteral("color:#8a8a8a;");
const QString GapStyle = QStringLiteral("background-color:#eeeeee;");
const QString NextGapStyle = QStringLiteral("background-color:#ffe9a8;");

// A gap's number after its mask, and what was typed into a gap answered
// wrong, after its characters: smaller than the verse, large enough to read.
QString GapNumberStyle(int percent)
{
    return QStringLiteral("font-family:sans-serif; font-size:%1pt; font-weight:bold; color:#4a4a4a;").arg(13 * percent / 100);
}

QString TypedStyle(int percent)
{
    return QStringLiteral("font-size:%1pt; color:#c0181f;").arg(14 * percent / 100);
}

QString Styled(const QString &style, const QString &text)
{
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped());
}

QString Masked(int length)
{
    return QString(length, QChar(Recitation::MaskSign));
}

} // namespace

DrillPane::DrillPane(QWidget *parent)
    : QWidget(parent)
    , prompt_(new QLabel(this))
    , verse_(new QLabel(this))
    , herbsShown_(new QLabel(this))
    , ticks_(new QLabel(this))
    , field_(new QLineEdit(this))
    , result_(new QLabel(this))
{
    setObjectName(QStringLiteral("PracticeDrill"));
    prompt_->setObjectName(QStringLiteral("DrillPrompt"));
    prompt_->setWordWrap(true);
    verse_->setObjectName(QStringLiteral("DrillVerse"));
    verse_->setTextFormat(Qt::RichText);
    verse_->setWordWrap(false); // a verse line is never broken
    herbsShown_->setObjectName(QStringLiteral("DrillHerbs"));
    herbsShown_->setWordWrap(true);
    ticks_->setObjectName(QStringLiteral("DrillTicks"));
    ticks_->setWordWrap(true);
    field_->setObjectName(QStringLiteral("DrillField"));
    field_->setFont(Face(QStringLiteral("宋体"), 20));
    result_->setObjectName(QStringLiteral("DrillResult"));
    result_->setTextFormat(Qt::RichText);
    result_->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(prompt_);
    layout->addWidget(herbsShown_);
    layout->addWidget(verse_);
    layout->addWidget(ticks_);
    layout->addWidget(result_);
    layout->addStretch(1);
    layout->addWidget(field_);
    connect(field_, &QLineEdit::textEdited, this, &DrillPane::Typed);
    Clear();
}

void DrillPane::Clear()
{
    herbs_.reset();
    name_.reset();
    own_ = nullptr;
    checkedText_.clear();
    lastNamed_.clear();
    field_->clear();
    prompt_->clear();
    Show();
}

bool DrillPane::Load(const Composition::Placement &placement, int formula, const QString &derived,
                     const QStringList &lines, Progress::Kind kind, bool cloze, Practice::Simplify simplify)
{
    Clear();
    kind_ = kind;
    cloze_ = cloze && kind == Progress::Kind::Composition;
    const QList<const Composition::Formula *> described = placement.Described(formula);
    const auto drilled = std::find_if(described.cbegin(), described.cend(), [&derived](const Composition::Formula *f) {
        return derived.isEmpty() ? !f->Derived() : f->key == derived;
    });
    if (drilled == described.cend()) {
        prompt_->setText(QStringLiteral("此方没有组成资料，不能作%1练习。").arg(Progress::KindTitle(kind)));
        Show();
        return false;
    }
    const Composition::Formula &own = **drilled;
    own_ = &own;
    const Practice::Marks marks = Practice::MarksOf(placement, formula, own);
    if (kind == Progress::Kind::Name) {
        name_.emplace(Composition::BuiltIn(), own, lines, marks.names, std::move(simplify));
    } else {
        if (herbList_.isEmpty())
            herbList_ = Composition::Herbs(Composition::BuiltIn());
        // Gaps need the herbs where the verse names them: a verse that was
        // edited has none, and its herbs are typed as a list.
        if (marks.herbs.isEmpty())
            cloze_ = false;
        herbs_.emplace(Composition::BuiltIn(), herbList_, own, lines, marks.herbs, std::move(simplify));
    }
    Show();
    return true;
}

bool DrillPane::Done() const
{
    return herbs_ ? herbs_->Done() : name_ ? name_->Done() : false;
}

int DrillPane::Suggested() const
{
    return herbs_ ? herbs_->Suggested() : name_ ? name_->Suggested() : 1;
}

int DrillPane::Items() const
{
    if (name_)
        return 1;
    if (!herbs_)
        return -1;
    if (cloze_)
        return int(herbs_->Spans().size());
    // Checked: what was asked of it, its adjuncts only where typed.
    if (herbs_->Checked())
        return int(herbs_->Result().right.size() + herbs_->Result().missing.size());
    return int(herbs_->Formula().herbs.size());
}

int DrillPane::ItemsRight() const
{
    if (name_)
        return name_->Right() ? 1 : 0;
    if (!herbs_)
        return -1;
    return cloze_ ? herbs_->GapsRight() : int(herbs_->Result().right.size());
}

QString DrillPane::Prompt() const
{
    return prompt_->text();
}

QString DrillPane::Clue() const
{
    if (Done())
        return {};
    if (name_)
        return herbsShown_->text() + u'。' + VerseSpoken();
    if (herbs_ && cloze_)
        return VerseSpoken();
    return {};
}

void DrillPane::Typed(const QString &text)
{
    if (!herbs_ || cloze_ || Done())
        return;
    // Each herb ticked as soon as it is named, and said once.
    const QStringList named = herbs_->Named(text);
    QStringList fresh;
    for (const QString &herb : named)
        if (!lastNamed_.contains(herb))
            fresh << herb;
    lastNamed_ = named;
    Show();
    if (!fresh.isEmpty())
        emit Said(QStringLiteral("已写出：%1").arg(fresh.join(u'、')));
}

void DrillPane::Enter()
{
    const QString typed = field_->text();
    if (name_ && !name_->Done()) {
        name_->Check(typed);
    } else if (herbs_ && cloze_ && herbs_->NextGap() >= 0) {
        const int gap = herbs_->NextGap();
        herbs_->Fill(typed);
        field_->clear();
        Show();
        CountChecked();
        emit Changed();
        emit Said(GapSpoken(gap) + (Done() ? u'。' + ResultSpoken() : QString()));
        return;
    } else if (herbs_ && !cloze_ && !herbs_->Done()) {
        herbs_->Check(typed);
        checkedText_ = typed;
    } else {
        return;
    }
    Show();
    CountChecked();
    emit Changed();
    emit Said(ResultSpoken());
}

void DrillPane::CountChecked()
{
    if (!Done())
        return;
    if (name_) {
        emit Checked(1, name_->Right() ? 1 : 0);
    } else if (herbs_ && cloze_) {
        // The herbs of the gaps: a gap of two herbs counts two.
        int asked = 0, right = 0;
        for (int i = 0; i < herbs_->Spans().size(); ++i) {
            const int herbs = int(herbs_->Spans()[i].herbs.size());
            asked += herbs;
            right += herbs_->GapState(i) == Practice::HerbDrill::Gap::Right ? herbs : 0;
        }
        emit Checked(asked, right);
    } else if (herbs_) {
        emit Checked(int(herbs_->Formula().herbs.size()), int(herbs_->Result().right.size()));
    }
}

void DrillPane::GiveGap()
{
    if (!herbs_ || !cloze_ || herbs_->NextGap() < 0)
        return;
    const int gap = herbs_->NextGap();
    herbs_->Give();
    Show();
    CountChecked();
    emit Changed();
    emit Said(GapSpoken(gap) + (Done() ? u'。' + ResultSpoken() : QString()));
}

void DrillPane::Reset()
{
    if (herbs_)
        herbs_->Reset();
    if (name_)
        name_->Reset();
    lastNamed_.clear();
    field_->clear();
    Show();
    emit Changed();
}

DrillPane::State DrillPane::Save() const
{
    State state;
    state.done = Done();
    if (name_) {
        state.typed = name_->Typed();
    } else if (herbs_ && cloze_) {
        for (int i = 0; i < herbs_->Spans().size() && herbs_->GapState(i) != Practice::HerbDrill::Gap::Hidden; ++i)
            state.gaps << herbs_->GapTyped(i);
    } else if (herbs_) {
        state.typed = checkedText_;
    }
    return state;
}

void DrillPane::Restore(const State &state)
{
    if (herbs_)
        herbs_->Reset();
    if (name_)
        name_->Reset();
    field_->clear();
    if (name_ && state.done) {
        name_->Check(state.typed);
    } else if (herbs_ && cloze_) {
        for (const QString &typed : state.gaps)
            herbs_->Fill(typed);
    } else if (herbs_ && state.done) {
        herbs_->Check(state.typed);
        checkedText_ = state.typed;
        field_->setText(state.typed);
    }
    lastNamed_ = herbs_ && !cloze_ ? herbs_->Named(field_->text()) : QStringList();
    Show();
}

void DrillPane::SetZoom(int percent)
{
    percent_ = percent;
    Show();
}

QString DrillPane::GapSpoken(int gap) const
{
    const Practice::Span &span = herbs_->Spans()[gap];
    const QString written = herbs_->Lines().value(span.line).mid(span.column, span.length);
    const QString herbs = span.herbs.join(u'、');
    const QString what = written == herbs ? written : QStringLiteral("%1（%2）").arg(written, herbs);
    switch (herbs_->GapState(gap)) {
    case Practice::HerbDrill::Gap::Right:
        return QStringLiteral("第%1空：%2，对").arg(gap + 1).arg(what);
    case Practice::HerbDrill::Gap::Wrong:
    {
        // What it was read as, in the herbs' names: the pinyin typed would
        // be read letter by letter.
        const QStringList read = herbs_->GapRead(gap);
        return QStringLiteral("第%1空应为%2，所写为%3")
            .arg(gap + 1)
            .arg(what, read.isEmpty() ? QStringLiteral("「%1」").arg(herbs_->GapTyped(gap)) : read.join(u'、'));
    }
    case Practice::HerbDrill::Gap::Given:
        return QStringLiteral("第%1空：%2，未写").arg(gap + 1).arg(what);
    case Practice::HerbDrill::Gap::Hidden:
        break;
    }
    return QStringLiteral("第%1空").arg(gap + 1);
}

QString DrillPane::ResultSpoken() const
{
    if (name_) {
        return name_->Right() ? QStringLiteral("方名：%1，对").arg(name_->Name())
                              : QStringLiteral("方名应为%1，所写为「%2」").arg(name_->Name(), name_->Typed());
    }
    if (!herbs_)
        return {};
    if (cloze_)
        return QStringLiteral("%1空中对 %2 空").arg(herbs_->Spans().size()).arg(herbs_->GapsRight());
    const Composition::HerbCheck &result = herbs_->Result();
    QStringList parts;
    parts << QStringLiteral("对 %1 味").arg(result.right.size()) + (result.right.isEmpty() ? QString() : u'：' + result.right.join(u'、'));
    if (!result.missing.isEmpty())
        parts << QStringLiteral("漏 %1 味：%2").arg(result.missing.size()).arg(result.missing.join(u'、'));
    if (!result.extra.isEmpty())
        parts << QStringLiteral("多 %1 味：%2").arg(result.extra.size()).arg(result.extra.join(u'、'));
    return parts.join(u'；');
}

QString DrillPane::ResultHtml() const
{
    if (name_) {
        return name_->Right() ? Styled(RightStyle, name_->Name())
                              : QStringLiteral("应为 %1，所写为 %2").arg(Styled(MissingStyle, name_->Name()),
                                                                    Styled(WrongStyle, name_->Typed()));
    }
    if (!herbs_)
        return {};
    if (cloze_)
        return QStringLiteral("%1 空中对 %2 空").arg(herbs_->Spans().size()).arg(herbs_->GapsRight());
    const Composition::HerbCheck &result = herbs_->Result();
    QStringList shown;
    for (const Composition::Herb &herb : herbs_->Formula().herbs)
        shown << Styled(result.right.contains(herb.name)     ? RightStyle
                        : result.missing.contains(herb.name) ? MissingStyle
                                                             : GivenStyle, // an adjunct left out: not asked
                        herb.name);
    for (const QString &extra : result.extra)
        shown << Styled(ExtraStyle, extra);
    return shown.join(QStringLiteral("　"))
           + QStringLiteral("<br><span style=\"%1\">粗绿：写对</span>　<span style=\"%2\">橙底：漏写</span>"
                            "　<span style=\"%3\">蓝底划去：多写</span>")
                 .arg(RightStyle, MissingStyle, ExtraStyle);
}

QString DrillPane::VerseHtml() const
{
    const QStringList &lines = herbs_ ? herbs_->Lines() : name_ ? name_->Lines() : QStringList();
    // What each span of the verse is drawn as: its characters' style, or a
    // mask in place of them.
    struct Mark
    {
        Practice::Span span;
        QString html;
    };
    QList<Mark> marks;
    if (name_) {
        for (const Practice::Span &span : name_->Names()) {
            const QString written = lines.value(span.line).mid(span.column, span.length);
            marks.append({span, !name_->Done() ? Styled(GapStyle, Masked(span.length))
                                               : Styled(name_->Right() ? RightStyle : MissingStyle, written)});
        }
    } else if (herbs_) {
        const int next = herbs_->NextGap();
        for (int i = 0; i < herbs_->Spans().size(); ++i) {
            const Practice::Span &span = herbs_->Spans()[i];
            const QString written = lines.value(span.line).mid(span.column, span.length);
            QString html;
            if (cloze_) {
                switch (herbs_->GapState(i)) {
                case Practice::HerbDrill::Gap::Hidden:
                    // Each gap its own, numbered as it is heard.
                    html = Styled(i == next ? NextGapStyle : GapStyle, Masked(span.length))
                           + QStringLiteral("<span style=\"%1\">%2</span>").arg(GapNumberStyle(percent_)).arg(i + 1);
                    break;
                case Practice::HerbDrill::Gap::Right:
                    html = Styled(RightStyle, written);
                    break;
                case Practice::HerbDrill::Gap::Wrong:
                    // The right characters, and after them, smaller, what was typed.
                    html = Styled(WrongStyle, written)
                           + QStringLiteral("<span style=\"%1\">（%2）</span>")
                                 .arg(TypedStyle(percent_), herbs_->GapTyped(i).toHtmlEscaped());
                    break;
                case Practice::HerbDrill::Gap::Given:
                    html = Styled(GivenStyle, written);
                    break;
                }
            } else {
                const Composition::HerbCheck &result = herbs_->Result();
                const bool right = std::all_of(span.herbs.cbegin(), span.herbs.cend(),
                                               [&result](const QString &herb) { return result.right.contains(herb); });
                const bool asked = std::any_of(span.herbs.cbegin(), span.herbs.cend(),
                                               [&result](const QString &herb) { return result.missing.contains(herb); });
                html = Styled(right ? RightStyle : asked ? MissingStyle : GivenStyle, written);
            }
            marks.append({span, html});
        }
    }
    QStringList html;
    for (int k = 0; k < lines.size(); ++k) {
        const QString &line = lines[k];
        QString out;
        int at = 0;
        for (const Mark &mark : std::as_const(marks)) {
            if (mark.span.line != k || mark.span.column < at)
                continue;
            out += line.mid(at, mark.span.column - at).toHtmlEscaped() + mark.html;
            at = mark.span.column + mark.span.length;
        }
        out += line.mid(at).toHtmlEscaped();
        html << Recitation::Pre(out);
    }
    return html.join(QStringLiteral("<br>"));
}

QString DrillPane::VerseSpoken() const
{
    const QStringList &lines = herbs_ ? herbs_->Lines() : name_ ? name_->Lines() : QStringList();
    QStringList spoken;
    for (int k = 0; k < lines.size(); ++k) {
        QString line = lines[k];
        // Hidden spans, from the last, so that the columns before stay true.
        QList<QPair<Practice::Span, QString>> hidden;
        if (name_ && !name_->Done())
            for (const Practice::Span &span : name_->Names())
                hidden.append({span, QStringLiteral("（方名）")});
        if (herbs_ && cloze_)
            for (int i = 0; i < herbs_->Spans().size(); ++i)
                if (herbs_->GapState(i) == Practice::HerbDrill::Gap::Hidden)
                    hidden.append({herbs_->Spans()[i], QStringLiteral("（第%1空）").arg(i + 1)});
        std::sort(hidden.begin(), hidden.end(),
                  [](const auto &a, const auto &b) { return a.first.column > b.first.column; });
        for (const auto &[span, said] : std::as_const(hidden))
            if (span.line == k)
                line.replace(span.column, span.length, said);
        spoken << QStringLiteral("第%1句：%2").arg(k + 1).arg(line);
    }
    return spoken.join(u'；');
}

void DrillPane::Show()
{
    const bool ready = Ready();
    const bool done = Done();
    const bool typedList = herbs_ && !cloze_;
    if (ready) {
        if (name_)
            prompt_->setText(QStringLiteral("写出方名，回车核对"));
        else if (cloze_)
            prompt_->setText(QStringLiteral("依次填出诗句中的药名，回车核对；空格显示此空"));
        else
            prompt_->setText(QStringLiteral("写出本方组成（以空格或顿号分隔），回车核对"));
    }
    prompt_->setAccessibleName(prompt_->text());
    prompt_->setVisible(!prompt_->text().isEmpty());

    // The verse: for the list of herbs, only once it is checked (it would
    // give them away).
    const bool verseShown = ready && (!typedList || done);
    verse_->setFont(Face(QStringLiteral("宋体"), 22 * percent_ / 100));
    verse_->setText(verseShown ? VerseHtml() : QString());
    verse_->setAccessibleName(verseShown ? QStringLiteral("诗句：") + VerseSpoken() : QStringLiteral("诗句"));
    verse_->setVisible(verseShown);

    if (name_ && own_) {
        QStringList herbs;
        for (const Composition::Herb &herb : own_->herbs)
            herbs << herb.name;
        herbsShown_->setText(QStringLiteral("组成：") + herbs.join(u'、'));
    } else {
        herbsShown_->clear();
    }
    herbsShown_->setAccessibleName(herbsShown_->text());
    herbsShown_->setVisible(!herbsShown_->text().isEmpty());

    ticks_->setText(typedList && !done ? QStringLiteral("已写出 %1 / %2 味%3")
                                              .arg(lastNamed_.size())
                                              .arg(herbs_->Formula().herbs.size())
                                              .arg(lastNamed_.isEmpty() ? QString() : QStringLiteral("：✓ ") + lastNamed_.join(QStringLiteral("　✓ ")))
                                        : QString());
    ticks_->setAccessibleName(ticks_->text());
    ticks_->setVisible(!ticks_->text().isEmpty());

    result_->setText(done ? ResultHtml() : QString());
    result_->setAccessibleName(done ? QStringLiteral("核对：") + ResultSpoken() : QStringLiteral("核对"));
    result_->setVisible(done);

    field_->setVisible(ready && !done);
    field_->setEnabled(ready && !done);
    field_->setAccessibleName(name_ ? QStringLiteral("方名") : cloze_ ? QStringLiteral("填空") : QStringLiteral("组成"));
    field_->setPlaceholderText(name_ ? QStringLiteral("写出方名，回车核对")
                               : cloze_ ? QStringLiteral("填出高亮处的药名，回车核对；空格显示")
                                        : QStringLiteral("药名以空格或顿号分隔，回车核对"));
}
