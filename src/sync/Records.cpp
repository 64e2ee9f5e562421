#include "Records.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>

namespace Sync {

namespace {

constexpr char Magic[] = "BRVSYNC ";

constexpr std::array<quint32, 256> CrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<quint32, 256> Table = CrcTable();

// The names the lines give each kind of event.
const char *TypeName(Progress::Event::Type type)
{
    switch (type) {
    case Progress::Event::Type::Review:
        return "review";
    case Progress::Event::Type::Undo:
        return "undo";
    case Progress::Event::Type::Setting:
        return "setting";
    case Progress::Event::Type::Name:
        return "name";
    }
    return "";
}

std::optional<Progress::Event::Type> TypeNamed(const QString &name)
{
    for (const auto type : {Progress::Event::Type::Review, Progress::Event::Type::Undo, Progress::Event::Type::Setting,
                            Progress::Event::Type::Name})
        if (name == QLatin1String(TypeName(type)))
            return type;
    return std::nullopt;
}

// The widest offset of a clock from UTC, and the span of times taken, in
// seconds: years 1970 to 9999.
constexpr qint64 WidestOffset = 18 * 3600;
constexpr qint64 LatestTime = 253402300799;

bool IsTime(const QJsonValue &value)
{
    const double t = value.toDouble(-1);
    return value.isDouble() && t >= 0 && t <= LatestTime && t == double(qint64(t));
}

// An event from its object; nothing when it is not one this version knows,
// or one that is not right.
std::optional<Progress::Event> EventOf(const QJsonObject &object)
{
    const std::optional<Progress::Event::Type> type = TypeNamed(object.value(QLatin1String("t")).toString());
    if (!type)
        return std::nullopt;
    Progress::Event event;
    event.type = *type;
    event.device = object.value(QLatin1String("dev")).toString();
    if (event.device.isEmpty() || event.device.size() > 64 || !IsTime(object.value(QLatin1String("at"))))
        return std::nullopt;
    event.at = qint64(object.value(QLatin1String("at")).toDouble());
    const int offset = object.value(QLatin1String("off")).toInt(0);
    event.offset = int(std::clamp<qint64>(offset, -WidestOffset, WidestOffset));
    // A whole number within reach, else -1 (unknown): never a cast out of range.
    const auto number = [&object](const char *key) -> qint64 {
        const double value = object.value(QLatin1String(key)).toDouble(-1);
        return std::isfinite(value) && value >= -1 && value <= 1e15 ? qint64(value) : -1;
    };
    switch (event.type) {
    case Progress::Event::Type::Review: {
        event.uid = object.value(QLatin1String("id")).toString();
        event.formula = object.value(QLatin1String("f")).toString();
        const std::optional<Progress::Kind> kind = Progress::KindNamed(object.value(QLatin1String("k")).toString());
        event.rating = object.value(QLatin1String("r")).toInt(0);
        if (event.uid.isEmpty() || event.formula.isEmpty() || !kind || event.rating < 1 || event.rating > 4
            || !IsTime(object.value(QLatin1String("due"))))
            return std::nullopt;
        event.kind = *kind;
        if (object.contains(QLatin1String("el")))
            event.elapsedDays = number("el");
        event.durationMs = std::max<qint64>(-1, number("ms"));
        event.lines = int(std::clamp<qint64>(number("n"), -1, 1000));
        event.linesRight = int(std::clamp<qint64>(number("nr"), -1, 1000));
        event.stability = object.value(QLatin1String("s")).toDouble();
        event.difficulty = object.value(QLatin1String("d")).toDouble();
        event.due = qint64(object.value(QLatin1String("due")).toDouble());
        event.seq = std::max<qint64>(0, number("q"));
        break;
    }
    case Progress::Event::Type::Undo:
        event.uid = object.value(QLatin1String("id")).toString();
        if (event.uid.isEmpty())
            return std::nullopt;
        break;
    case Progress::Event::Type::Setting:
        event.key = object.value(QLatin1String("key")).toString();
        event.value = object.value(QLatin1String("value")).toString();
        if (event.key.isEmpty())
            return std::nullopt;
        break;
    case Progress::Event::Type::Name:
        event.value = object.value(QLatin1String("value")).toString();
        break;
    }
    return event;
}

} // namespace

quint32 Crc32(QByteArrayView data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = Table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray Head()
{
    return Magic + QByteArray::number(Version) + '\n';
}

QByteArray Encode(const Progress::Event &event)
{
    QJsonObject object{{QLatin1String("t"), QLatin1String(TypeName(event.type))},
                       {QLatin1String("dev"), event.device},
                       {QLatin1String("at"), double(event.at)},
                       {QLatin1String("off"), event.offset}};
    switch (event.type) {
    case Progress::Event::Type::Review:
        object.insert(QLatin1String("id"), event.uid);
        object.insert(QLatin1String("f"), event.formula);
        object.insert(QLatin1String("k"), Progress::KindName(event.kind));
        object.insert(QLatin1String("r"), event.rating);
        object.insert(QLatin1String("q"), double(event.seq));
        if (event.elapsedDays)
            object.insert(QLatin1String("el"), double(*event.elapsedDays));
        if (event.durationMs >= 0)
            object.insert(QLatin1String("ms"), double(event.durationMs));
        if (event.lines >= 0)
            object.insert(QLatin1String("n"), event.lines);
        if (event.linesRight >= 0)
            object.insert(QLatin1String("nr"), event.linesRight);
        object.insert(QLatin1String("s"), event.stability);
        object.insert(QLatin1String("d"), event.difficulty);
        object.insert(QLatin1String("due"), double(event.due));
        break;
    case Progress::Event::Type::Undo:
        object.insert(QLatin1String("id"), event.uid);
        break;
    case Progress::Event::Type::Setting:
        object.insert(QLatin1String("key"), event.key);
        object.insert(QLatin1String("value"), event.value);
        break;
    case Progress::Event::Type::Name:
        object.insert(QLatin1String("value"), event.value);
        break;
    }
    // Compact JSON escapes every newline: the line ends where the event does.
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return QByteArray::number(Crc32(payload), 16).rightJustified(8, '0') + ' ' + payload + '\n';
}

Decoded Decode(QByteArrayView data, bool head)
{
    Decoded decoded;
    qsizetype at = 0;
    if (head) {
        const qsizetype end = data.indexOf('\n');
        const QByteArrayView magic(Magic, qsizetype(sizeof Magic - 1));
        const QByteArrayView head = data.first(end < 0 ? data.size() : end);
        // Not (yet) a head: a file still arriving, or not ours.
        if (end < 0) {
            decoded.foreign = !magic.startsWith(head.first(std::min(head.size(), magic.size())));
            return decoded;
        }
        bool ok = false;
        head.sliced(std::min(head.size(), magic.size())).toByteArray().toInt(&ok);
        if (!head.startsWith(magic) || !ok) {
            decoded.foreign = true;
            return decoded;
        }
        at = end + 1;
    }
    decoded.resume = at;
    while (at < data.size()) {
        const qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            break; // not whole yet
        const QByteArrayView line = data.sliced(at, end - at);
        at = end + 1;
        bool ok = line.size() > 9 && line[8] == ' ';
        const quint32 crc = ok ? line.first(8).toByteArray().toUInt(&ok, 16) : 0;
        const QByteArrayView payload = ok ? line.sliced(9) : QByteArrayView();
        if (!ok || crc != Crc32(payload)) {
            ++decoded.spoilt;
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            ++decoded.spoilt;
            continue;
        }
        if (const std::optional<Progress::Event> event = EventOf(document.object()))
            decoded.events.append(*event);
        decoded.resume = at; // a kind not known is passed over as read
    }
    return decoded;
}

} // namespace Sync
