#include "RatingBar.h"

#include "DrillPane.h"
#include "PracticeButton.h"
#include "PracticeHost.h"
#include "Tracker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

RatingBar::RatingBar(Practice::Session &session, Progress::Tracker *progress, PracticeHost &host, QLabel *message,
                     QWidget *window)
    : QWidget(window)
    , session_(session)
    , progress_(progress)
    , host_(host)
    , message_(message)
    , ratings_(new QWidget(this))
    , sameDay_(new QLabel(this))
    , undoRow_(new QWidget(this))
    , lastRated_(new QLabel(undoRow_))
    , undo_(PracticeButton(QStringLiteral("撤销评分"), undoRow_))
{
    // The four ratings, in place of the field once every line is shown.
    ratings_->setObjectName(QStringLiteral("PracticeRatings"));
    auto *ratingRow = new QHBoxLayout(ratings_);
    ratingRow->setContentsMargins(0, 0, 0, 0);
    for (int rating = 1; rating <= 4; ++rating) {
        auto *button = new QPushButton(ratings_);
        button->setObjectName(QStringLiteral("PracticeRate%1").arg(rating));
        button->setAutoDefault(true); // Enter takes the one with the focus
        button->installEventFilter(this); // and keys that type text never do
        ratingRow->addWidget(button);
        rateButtons_ << button;
        connect(button, &QPushButton::clicked, this, [this, rating] { Rate(rating); });
        auto *key = new QShortcut(QKeySequence(Qt::Key_0 + rating), window);
        key->setObjectName(QStringLiteral("PracticeRateKey%1").arg(rating));
        connect(key, &QShortcut::activated, this, [this, rating] {
            if (ratings_->isVisible())
                Rate(rating);
        });
    }
    ratings_->hide();
    sameDay_->setObjectName(QStringLiteral("PracticeSameDay"));
    sameDay_->setText(QStringLiteral("今天已复习过，明天再来"));
    sameDay_->setAccessibleName(sameDay_->text());
    sameDay_->hide();
    // The last rating of the session, and the button that takes it back.
    undoRow_->setObjectName(QStringLiteral("PracticeUndoRow"));
    auto *undoLayout = new QHBoxLayout(undoRow_);
    undoLayout->setContentsMargins(0, 0, 0, 0);
    lastRated_->setObjectName(QStringLiteral("PracticeLastRated"));
    undo_->setObjectName(QStringLiteral("PracticeUndo"));
    undo_->setToolTip(QStringLiteral("撤销评分 (Ctrl+Z)"));
    undoLayout->addWidget(lastRated_, 1);
    undoLayout->addWidget(undo_);
    undoRow_->hide();
    connect(undo_, &QPushButton::clicked, this, &RatingBar::Undo);
    auto *undoKey = new QShortcut(QKeySequence::Undo, window);
    undoKey->setObjectName(QStringLiteral("PracticeUndoKey"));
    connect(undoKey, &QShortcut::activated, this, &RatingBar::Undo);

    // With no margins of its own, it stands in the window as if its parts
    // were the window's; hidden while none of them shows.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sameDay_);
    layout->addWidget(ratings_);
    layout->addWidget(undoRow_);
    hide();
}

QList<QWidget *> RatingBar::TabOrder() const
{
    return {rateButtons_[0], rateButtons_[1], rateButtons_[2], rateButtons_[3], undo_};
}

bool RatingBar::Shown() const
{
    return ratings_->isVisible();
}

void RatingBar::Rate(int rating)
{
    if (!host_.Sync() || !host_.Complete() || session_.ReviewDone() || rating < 1 || rating > 4)
        return;
    const QString key = session_.Key();
    const Progress::Kind kind = session_.Kind();
    Progress::ReviewInfo info;
    if (kind == Progress::Kind::Verse) {
        info.lines = int(session_.Lines().size());
        info.linesRight = session_.LinesRight();
    } else {
        // The herbs (or the verse's gaps, or the name) in all, and of them right.
        info.lines = host_.Drill()->Items();
        info.linesRight = host_.Drill()->ItemsRight();
    }
    QString error = session_.Rate(rating, info, host_.Drill()->Save());
    if (error.isEmpty())
        error = progress_->TakeBackupWarning();
    message_->setText(error);
    // At the end of today's review its last card stays as it was rated.
    if (session_.ReviewDone())
        message_->setText(QStringLiteral("今日复习完成。"));
    else
        host_.Turned();
    host_.Show();
    message_->setVisible(!message_->text().isEmpty());
    host_.FocusOnward();
    // The rating taken, and where the window is now: the next formula, or
    // the end of today's review.
    QString said = QStringLiteral("已评：%1 %2%3")
                       .arg(key.section(u'/', -1), kind == Progress::Kind::Verse ? QString() : Progress::KindTitle(kind) + u' ',
                            Progress::RatingName(rating));
    if (!message_->text().isEmpty())
        said += u'。' + message_->text();
    if (session_.Key() != key || session_.Kind() != kind || !error.isEmpty())
        said += QStringLiteral("。下一方：%1").arg(session_.Kind() == Progress::Kind::Verse
                                                       ? host_.Heading()
                                                       : Progress::KindTitle(session_.Kind()) + u'：' + host_.Heading())
                 + host_.DrillClue();
    host_.Announce(said);
}

void RatingBar::Undo()
{
    QString error;
    const Progress::Kind kindBefore = session_.Kind();
    const std::optional<Practice::Session::Taken> taken = session_.Undo(&error);
    if (!taken) {
        if (!error.isEmpty()) {
            message_->setText(error);
            message_->show();
            host_.Show();
        }
        return;
    }
    message_->setText(QStringLiteral("已撤销：%1 %2").arg(taken->key.section(u'/', -1), Progress::RatingName(taken->rating)));
    message_->show();
    if (!session_.Showing() || session_.Key() != taken->key) {
        host_.Show();
        return;
    }
    // Its drill as it was done, in the way it was done.
    const bool cloze = session_.Cloze();
    session_.SetCloze(taken->cloze);
    host_.Turned();
    session_.SetCloze(cloze);
    if (session_.Kind() != Progress::Kind::Verse)
        host_.Drill()->Restore(taken->drill);
    host_.Show();
    Focus();
    // Back in another drill: said, as the buttons show it.
    const QString drill = session_.Kind() != kindBefore
                              ? QStringLiteral("。转到%1练习").arg(taken->cloze && session_.Kind() == Progress::Kind::Composition
                                                                     ? QStringLiteral("填空")
                                                                     : Progress::KindTitle(session_.Kind()))
                              : QString();
    host_.Announce(message_->text() + drill + QStringLiteral("。回到 %1").arg(host_.Heading()) + RateNow());
}

void RatingBar::Show(bool rating)
{
    bool alike = false;
    if (rating) {
        const std::array<int, 4> days = progress_->Intervals(session_.Key(), session_.Kind());
        const int suggested = host_.SuggestedRating();
        // Rated again on the day of a review, every rating brings it back
        // tomorrow: said once, not on four equal buttons.
        alike = std::all_of(days.cbegin(), days.cend(), [&days](int d) { return d == days[0]; });
        for (int k = 0; k < 4; ++k) {
            QPushButton *button = rateButtons_[k];
            button->setText(alike ? Progress::RatingName(k + 1)
                                  : QStringLiteral("%1 · %2天").arg(Progress::RatingName(k + 1)).arg(days[k]));
            button->setAccessibleName(button->text() + (k + 1 == suggested ? QStringLiteral("（建议）") : QString()));
        }
    } else {
        typedOverRatings_ = false;
    }
    ratings_->setVisible(rating);
    sameDay_->setVisible(rating && alike);
    setVisible(rating || !session_.Ratings().isEmpty());
    if (!session_.Ratings().isEmpty()) {
        const Practice::Session::Taken &last = session_.Ratings().last();
        lastRated_->setText(QStringLiteral("上一方：%1 · %2").arg(last.key.section(u'/', -1), Progress::RatingName(last.rating)));
        lastRated_->setAccessibleName(lastRated_->text());
        undo_->setAccessibleName(QStringLiteral("撤销评分：%1").arg(lastRated_->text()));
    }
    undoRow_->setVisible(!session_.Ratings().isEmpty());
}

QString RatingBar::RateNow() const
{
    if (!ratings_->isVisible())
        return {};
    const QPushButton *suggested = rateButtons_[host_.SuggestedRating() - 1];
    return QStringLiteral("。请评分，建议：%1").arg(suggested->text());
}

void RatingBar::Focus()
{
    // Space and Enter take the suggested rating; they never walk back.
    if (ratings_->isVisible())
        rateButtons_[host_.SuggestedRating() - 1]->setFocus();
}

bool RatingBar::TypedOver()
{
    // Over the ratings, typing goes nowhere, and the Enter that would have
    // checked it does not rate.
    if (!ratings_->isVisible())
        return false;
    typedOverRatings_ = true;
    message_->setText(session_.Kind() == Progress::Kind::Verse ? QStringLiteral("诗句已全部显示：请按 1–4 评分。")
                                                       : QStringLiteral("已核对：请按 1–4 评分。"));
    message_->show();
    return true;
}

bool RatingBar::eventFilter(QObject *watched, QEvent *event)
{
    // A rating takes Enter, a click or its digit: never Space, which reveals
    // lines up to the last, and never the Enter after typed text.
    if (rateButtons_.contains(watched) && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space)
            return true;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && typedOverRatings_) {
            if (event->type() == QEvent::KeyPress) {
                typedOverRatings_ = false;
                message_->setText(session_.Kind() == Progress::Kind::Verse
                                        ? QStringLiteral("诗句已全部显示，所输入的未作核对：再按回车或 1–4 评分。")
                                        : QStringLiteral("已核对，所输入的未作核对：再按回车或 1–4 评分。"));
                message_->show();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
