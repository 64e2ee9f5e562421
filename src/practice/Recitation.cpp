#include "Recitation.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace Recitation {

namespace {

// Cells of the alignment table beyond which only a band around its
// diagonal is worked out.
constexpr std::size_t MaxCells = std::size_t(1) << 21;

} // namespace

bool Counts(char32_t c)
{
    if (QChar::isSpace(c))
        return false;
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return false;
    default:
        return true;
    }
}

QString Mask(QStringView line)
{
    QString masked;
    masked.reserve(line.size());
    for (const char32_t c : line.toUcs4()) {
        if (Counts(c))
            masked.append(QChar(MaskSign));
        else
            masked.append(QString::fromUcs4(&c, 1));
    }
    return masked;
}

QString MaskWithFirsts(QStringView line)
{
    QString masked;
    masked.reserve(line.size());
    bool first = true; // the next counted character begins a half-line
    for (const char32_t c : line.toUcs4()) {
        if (c == 0x3000) {
            first = true;
            masked.append(QChar(0x3000));
        } else if (Counts(c)) {
            masked.append(first ? QString::fromUcs4(&c, 1) : QString(QChar(MaskSign)));
            first = false;
        } else {
            masked.append(QString::fromUcs4(&c, 1));
        }
    }
    return masked;
}

Check Compare(QStringView line, QStringView typed, QStringView also)
{
    const QList<uint> shape = line.toUcs4();
    std::vector<char32_t> expected;
    for (const uint c : shape)
        if (Counts(c))
            expected.push_back(c);
    std::vector<char32_t> input;
    for (const uint c : typed.toUcs4())
        if (Counts(c))
            input.push_back(c);
    std::vector<char32_t> other;
    for (const uint c : also.toUcs4())
        if (Counts(c))
            other.push_back(c);
    if (other.size() != input.size())
        other.clear(); // not character for character: not used
    const auto same = [&](std::size_t i, std::size_t j) {
        return expected[i] == input[j] || (!other.empty() && expected[i] == other[j]);
    };

    Check check;
    // Beyond the line's length and a margin, typed characters can only be
    // extra: they are counted and not aligned.
    const std::size_t aligned = std::min(input.size(), expected.size() + MaxExtraShown);
    const int leftOver = int(input.size() - aligned);

    // Edit distance between the line and what was typed, keeping for each
    // cell the step that reached it, preferring a match or a wrong character,
    // then a missing one, then an extra one. A line and a typing of
    // thousands of characters each are aligned within a band around the
    // diagonal, so that time and memory stay bounded: the costs are kept
    // one row at a time, and the steps a byte a cell.
    enum Step : unsigned char { Diagonal, Up, Left };
    const std::size_t m = expected.size(), n = aligned;
    // The band follows the diagonal from the start and then the typing's
    // end, so that a typing that follows the line, stops short of it or runs
    // on past it stays within it.
    std::size_t band = std::max(m, n);
    if ((m + 1) * (n + 1) > MaxCells)
        band = std::max<std::size_t>(MaxCells / (2 * (m + 1)), (n > m ? n - m : 0) + 2);
    const auto low = [&](std::size_t i) {
        const std::size_t centre = std::min(i, n);
        return centre > band ? centre - band : 0;
    };
    const auto high = [&](std::size_t i) { return std::min(n, std::min(i, n) + band); };
    std::vector<std::size_t> rowStart(m + 2);
    for (std::size_t i = 0; i <= m; ++i)
        rowStart[i + 1] = rowStart[i] + (high(i) - low(i) + 1);
    std::vector<Step> steps(rowStart[m + 1]);
    constexpr int Far = 1 << 29; // outside the band
    std::vector<int> previous(n + 1, Far), current(n + 1, Far);
    for (std::size_t j = low(0); j <= high(0); ++j) {
        previous[j] = int(j);
        steps[rowStart[0] + j - low(0)] = Left;
    }
    for (std::size_t i = 1; i <= m; ++i) {
        const std::size_t lo = low(i), hi = high(i);
        // The row two back is still in this one: it goes, so that outside
        // the band there is nothing but Far.
        if (i >= 2)
            std::fill(current.begin() + std::ptrdiff_t(low(i - 2)), current.begin() + std::ptrdiff_t(high(i - 2) + 1), Far);
        for (std::size_t j = lo; j <= hi; ++j) {
            int best = previous[j] + 1;
            Step step = Up;
            if (j > 0) {
                const int diagonal = previous[j - 1] + (same(i - 1, j - 1) ? 0 : 1);
                const int left = current[j - 1] + 1;
                if (diagonal <= best)
                    best = diagonal, step = Diagonal;
                if (left < best)
                    best = left, step = Left;
            }
            current[j] = best;
            steps[rowStart[i] + j - lo] = step;
        }
        std::swap(previous, current);
    }

    // The alignment, from the end: for each of the line's compared
    // characters what became of it, and the extra characters before it.
    std::vector<Cell> marks(m);
    std::vector<std::vector<char32_t>> extraBefore(m + 1);
    std::size_t i = m, j = n;
    while (i > 0 || j > 0) {
        const Step step = steps[rowStart[i] + j - low(i)];
        if (step == Diagonal) {
            const bool right = same(i - 1, j - 1);
            marks[i - 1] = {right ? Cell::Right : Cell::Wrong, expected[i - 1], right ? 0 : input[j - 1], int(i)};
            --i;
            --j;
        } else if (step == Up) {
            marks[i - 1] = {Cell::Missing, expected[i - 1], 0, int(i)};
            --i;
        } else {
            extraBefore[i].push_back(input[j - 1]);
            --j;
        }
    }

    const auto addExtras = [&check](std::vector<char32_t> &extras) {
        for (auto it = extras.rbegin(); it != extras.rend(); ++it) {
            ++check.extra;
            if (check.extraShown < MaxExtraShown) {
                check.cells.append({Cell::Extra, *it, 0, 0});
                ++check.extraShown;
            }
        }
    };
    std::size_t next = 0;
    for (const uint c : shape) {
        if (!Counts(c)) {
            check.cells.append({Cell::Plain, c, 0, 0});
            continue;
        }
        addExtras(extraBefore[next]);
        const Cell &mark = marks[next++];
        check.wrong += mark.kind == Cell::Wrong;
        check.missing += mark.kind == Cell::Missing;
        check.cells.append(mark);
    }
    addExtras(extraBefore[m]);
    check.extra += leftOver;
    return check;
}

QString Describe(const Check &check)
{
    QStringList parts;
    QString extra;
    for (const Cell &cell : check.cells) {
        const QString character = QString::fromUcs4(&cell.character, 1);
        switch (cell.kind) {
        case Cell::Wrong:
            parts << QStringLiteral("第%1字应为「%2」").arg(cell.number).arg(character);
            break;
        case Cell::Missing:
            parts << QStringLiteral("第%1字「%2」漏写").arg(cell.number).arg(character);
            break;
        case Cell::Extra:
            extra += character;
            break;
        default:
            break;
        }
    }
    if (check.extra > 0)
        parts << (check.extra > check.extraShown ? QStringLiteral("多写%1字，先是「%2」").arg(check.extra).arg(extra)
                                                 : QStringLiteral("多写「%1」").arg(extra));
    return parts.isEmpty() ? QStringLiteral("全对") : parts.join(QStringLiteral("；"));
}

QString Pre(const QString &html)
{
    return QStringLiteral("<span style=\"white-space:pre;\">%1</span>").arg(html);
}

QString CellHtml(const Cell &cell)
{
    const QString character = QString::fromUcs4(&cell.character, 1).toHtmlEscaped();
    switch (cell.kind) {
    case Cell::Plain:
    case Cell::Right:
        break;
    case Cell::Wrong:
        // The character expected, and after it, smaller, the one typed.
        return QStringLiteral("<span style=\"color:#c0181f; text-decoration:underline;\">%1</span>"
                              "<sub style=\"color:#c0181f;\">%2</sub>")
            .arg(character, QString::fromUcs4(&cell.typed, 1).toHtmlEscaped());
    case Cell::Missing:
        return QStringLiteral("<span style=\"color:#c05a00; background-color:#fde8cf; "
                              "text-decoration:underline;\">%1</span>")
            .arg(character);
    case Cell::Extra:
        // Never struck through: a stroke across a character can make another
        // of it (了 struck reads as 子). A line above and a tint instead.
        return QStringLiteral("<span style=\"color:#3b5a9a; background-color:#e3e9f6; "
                              "text-decoration:overline;\">%1</span>")
            .arg(character);
    }
    return character;
}

QString LegendHtml()
{
    const auto sample = [](Cell::Kind kind, char32_t character, char32_t typed = 0) {
        return CellHtml({kind, character, typed, 0});
    };
    return QStringLiteral("%1 写错（小字是所写的）　%2 漏写　%3 多写")
        .arg(sample(Cell::Wrong, U'错', U'写'), sample(Cell::Missing, U'漏'), sample(Cell::Extra, U'多'));
}

QString MoreExtraHtml(const Check &check)
{
    return check.extra > check.extraShown ? QStringLiteral("<span style=\"color:#8a8a8a;\">…</span>") : QString();
}

QString Html(const Check &check)
{
    QString html;
    for (const Cell &cell : check.cells)
        html += CellHtml(cell);
    return Pre(html + MoreExtraHtml(check));
}

} // namespace Recitation
