// What the fuzz targets share: the input read as UTF-8 text, split in two at
// its first line break.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

inline QString FuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The first line, and the rest.
inline std::pair<QString, QString> FuzzSplit(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    const qsizetype at = text.indexOf(u'\n');
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1)};
}
