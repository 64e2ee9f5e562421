// Spaced review of whole formulas, by study days: the FSRS-6 memory model
// with its published default parameters, no learning steps and no fuzz.
// Pure arithmetic on UTC seconds and study-day numbers; the store and the
// windows build on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Fsrs {

enum Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct Parameters
{
    std::array<double, 21> w{0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                             0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                             1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
    double retention = 0.9;     // the chance of recall wanted on the due day
    int maximumInterval = 36500; // days
};

// What is known of one formula's memory.
struct Card
{
    int reps = 0;   // reviews so far; 0 for a formula never rated
    int lapses = 0; // of which rated Again after the first
    double stability = 0;  // days until recall falls to 90%
    double difficulty = 0; // 1 (easy) to 10 (hard)
    std::int64_t lastReview = 0; // UTC seconds since the epoch
    std::int64_t lastDay = 0;    // the study day of the last review (see StudyDay)
    std::int64_t due = 0;

    bool IsNew() const { return reps == 0; }
};

constexpr std::int64_t Day = 86400;

// Whole 24-hour periods from `from` to `to`, never below zero.
std::int64_t ElapsedDays(std::int64_t from, std::int64_t to);

// A student's day turns at this hour of the local clock, not at midnight.
constexpr int DayTurnsAt = 4;

// The study day holding `at` on a clock `offset` seconds east of UTC: days
// since the one that began at 1970-01-01 04:00 on that clock. Elapsed days
// are differences of these, so that an evening review and the next morning's
// lie a day apart, and a review before 04:00 belongs to the evening before.
std::int64_t StudyDay(std::int64_t at, int offset);

// The chance of recall after `elapsedDays` days at `stability`.
double Retrievability(double elapsedDays, double stability, const Parameters &parameters);

// The chance of recall of `card` at `now`; 0 for a new card.
double RetrievabilityAt(const Card &card, std::int64_t now, const Parameters &parameters);

// Days until recall falls to the desired retention, from 1 to the maximum.
int Interval(double stability, const Parameters &parameters);

struct Outcome
{
    Card card;
    int interval = 0;                      // days from the review to the due time
    std::optional<std::int64_t> elapsedDays; // study days since the last review; none for the first
};

// `card` rated `rating` at `now`, which falls on study day `day`.
Outcome Review(const Card &card, Rating rating, std::int64_t now, std::int64_t day, const Parameters &parameters);

} // namespace Fsrs
