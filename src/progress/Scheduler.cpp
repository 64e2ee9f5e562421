#include "Scheduler.h"

#include <algorithm>
#include <cmath>

namespace Fsrs {

namespace {

constexpr double MinimumStability = 0.001;
constexpr std::uint64_t MaximumElapsedDays = 1000000;

double Decay(const Parameters &p)
{
    return -p.w[20];
}

// Chosen so that recall is 90% when the elapsed days equal the stability.
double Factor(const Parameters &p)
{
    return std::pow(0.9, 1.0 / Decay(p)) - 1.0;
}

double ClampDifficulty(double difficulty)
{
    return std::clamp(difficulty, 1.0, 10.0);
}

double InitialDifficulty(int rating, const Parameters &p)
{
    return p.w[4] - std::exp(p.w[5] * (rating - 1)) + 1.0;
}

double NextDifficulty(double difficulty, int rating, const Parameters &p)
{
    const double delta = -p.w[6] * (rating - 3);
    const double damped = difficulty + (10.0 - difficulty) * delta / 9.0;
    // Mean reversion towards the (unclamped) initial difficulty of Easy.
    return ClampDifficulty(p.w[7] * InitialDifficulty(Easy, p) + (1.0 - p.w[7]) * damped);
}

double RecallStability(double d, double s, double r, int rating, const Parameters &p)
{
    const double hardPenalty = rating == Hard ? p.w[15] : 1.0;
    const double easyBonus = rating == Easy ? p.w[16] : 1.0;
    return s * (1.0 + std::exp(p.w[8]) * (11.0 - d) * std::pow(s, -p.w[9]) * (std::exp((1.0 - r) * p.w[10]) - 1.0)
                          * hardPenalty * easyBonus);
}

double ForgetStability(double d, double s, double r, const Parameters &p)
{
    const double longTerm
        = p.w[11] * std::pow(d, -p.w[12]) * (std::pow(s + 1.0, p.w[13]) - 1.0) * std::exp((1.0 - r) * p.w[14]);
    const double shortTerm = s / std::exp(p.w[17] * p.w[18]);
    return std::min(longTerm, shortTerm);
}

// A review less than a day after the last one.
double ShortTermStability(double s, int rating, const Parameters &p)
{
    double increase = std::exp(p.w[17] * (rating - 3 + p.w[18])) * std::pow(s, -p.w[19]);
    if (rating >= Hard) // only Again can lower it within the day
        increase = std::max(increase, 1.0);
    return s * increase;
}

} // namespace

std::int64_t ElapsedDays(std::int64_t from, std::int64_t to)
{
    // Unsigned, so that times from a damaged store cannot overflow.
    return to > from ? std::int64_t((std::uint64_t(to) - std::uint64_t(from)) / Day) : 0;
}

std::int64_t StudyDay(std::int64_t at, int offset)
{
    const std::int64_t local = at + offset - DayTurnsAt * 3600;
    return local >= 0 ? local / Day : -((-local + Day - 1) / Day);
}

double Retrievability(double elapsedDays, double stability, const Parameters &parameters)
{
    return std::pow(1.0 + Factor(parameters) * elapsedDays / stability, Decay(parameters));
}

double RetrievabilityAt(const Card &card, std::int64_t now, const Parameters &parameters)
{
    if (card.IsNew())
        return 0;
    return Retrievability(double(ElapsedDays(card.lastReview, now)), card.stability, parameters);
}

int Interval(double stability, const Parameters &parameters)
{
    const double days
        = stability / Factor(parameters) * (std::pow(parameters.retention, 1.0 / Decay(parameters)) - 1.0);
    // Halves round to even, as the reference implementation's rounding does.
    const double rounded = std::nearbyint(days);
    const int maximum = std::max(1, parameters.maximumInterval);
    if (!(rounded >= 1)) // NaN too
        return 1;
    return rounded >= maximum ? maximum : int(rounded);
}

Outcome Review(const Card &card, Rating rating, std::int64_t now, std::int64_t day, const Parameters &parameters)
{
    Outcome outcome;
    Card next = card;
    if (card.IsNew()) {
        next.stability = parameters.w[rating - 1];
        next.difficulty = ClampDifficulty(InitialDifficulty(rating, parameters));
    } else {
        // What a damaged store may hold is brought into range first.
        if (!(card.stability >= MinimumStability) || !std::isfinite(card.stability))
            next.stability = MinimumStability;
        next.difficulty = std::isfinite(card.difficulty) ? ClampDifficulty(card.difficulty) : 5.0;
        // A clock set back counts as the same day; unsigned and capped, so
        // that days from a damaged store cannot overflow.
        const std::int64_t days
            = day > card.lastDay ? std::int64_t(std::min<std::uint64_t>(std::uint64_t(day) - std::uint64_t(card.lastDay),
                                                                        MaximumElapsedDays))
                                 : 0;
        outcome.elapsedDays = days;
        const double s = next.stability, d = next.difficulty;
        if (days < 1) {
            next.stability = ShortTermStability(s, rating, parameters);
        } else {
            const double r = Retrievability(double(days), s, parameters);
            next.stability = rating == Again ? ForgetStability(d, s, r, parameters)
                                             : RecallStability(d, s, r, rating, parameters);
        }
        next.difficulty = NextDifficulty(d, rating, parameters);
        if (rating == Again)
            ++next.lapses;
    }
    next.stability = std::isfinite(next.stability) ? std::max(next.stability, MinimumStability) : 36500.0;
    ++next.reps;
    next.lastReview = now;
    next.lastDay = day;
    outcome.interval = Interval(next.stability, parameters);
    next.due = now + outcome.interval * Day;
    outcome.card = next;
    return outcome;
}

} // namespace Fsrs
