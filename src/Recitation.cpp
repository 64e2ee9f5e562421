#include "Recitation.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace Recitation {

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

Check Compare(QStringView line, QStringView typed)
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

    Check check;
    // Beyond the line's length and a margin, typed characters can only be
    // extra: they are counted and not aligned.
    const std::size_t aligned = std::min(input.size(), expected.size() + MaxExtraShown);
    const int leftOver = int(input.size() - aligned);
    const std::size_t m = expected.size(), n = aligned;

    // Edit distance between the line and what was typed, and a walk back
    // through it that prefers a match, then a wrong character.
    std::vector<int> cost((m + 1) * (n + 1));
    const auto at = [n](std::size_t i, std::size_t j) { return i * (n + 1) + j; };
    for (std::size_t i = 0; i <= m; ++i)
        cost[at(i, 0)] = int(i);
    for (std::size_t j = 0; j <= n; ++j)
        cost[at(0, j)] = int(j);
    for (std::size_t i = 1; i <= m; ++i)
        for (std::size_t j = 1; j <= n; ++j)
            cost[at(i, j)] = std::min({cost[at(i - 1, j - 1)] + (expected[i - 1] == input[j - 1] ? 0 : 1),
                                       cost[at(i - 1, j)] + 1, cost[at(i, j - 1)] + 1});

    // The alignment, from the end: for each of the line's compared
    // characters what became of it, and the extra characters before it.
    std::vector<Cell> marks(m);
    std::vector<std::vector<char32_t>> extraBefore(m + 1);
    std::size_t i = m, j = n;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && cost[at(i, j)] == cost[at(i - 1, j - 1)] + (expected[i - 1] == input[j - 1] ? 0 : 1)) {
            const bool same = expected[i - 1] == input[j - 1];
            marks[i - 1] = {same ? Cell::Right : Cell::Wrong, expected[i - 1], same ? 0 : input[j - 1], int(i)};
            --i;
            --j;
        } else if (i > 0 && cost[at(i, j)] == cost[at(i - 1, j)] + 1) {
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

QString Html(const Check &check)
{
    QString html;
    for (const Cell &cell : check.cells) {
        const QString character = QString::fromUcs4(&cell.character, 1).toHtmlEscaped();
        switch (cell.kind) {
        case Cell::Plain:
        case Cell::Right:
            html += character;
            break;
        case Cell::Wrong:
            html += QStringLiteral("<span style=\"color:#c0181f; text-decoration:underline;\">%1</span>").arg(character);
            break;
        case Cell::Missing:
            html += QStringLiteral("<span style=\"color:#c05a00; background-color:#fde8cf; "
                                   "text-decoration:underline;\">%1</span>")
                        .arg(character);
            break;
        case Cell::Extra:
            html += QStringLiteral("<span style=\"color:#8a8a8a; text-decoration:line-through;\">%1</span>").arg(character);
            break;
        }
    }
    if (check.extra > check.extraShown)
        html += QStringLiteral("<span style=\"color:#8a8a8a;\">…</span>");
    return Pre(html);
}

} // namespace Recitation
