// The files a computer writes into a sync folder: a head line with the
// format's version, then one line for each event (see Progress::Event), each
// line with a checksum of its own. A line cut short, or spoilt, by a file-sync
// service still at work is not read until it is whole; a kind of event this
// version does not know is passed over.
#pragma once

#include "Store.h"

#include <QByteArray>
#include <QList>

namespace Sync {

// The head line of every file.
QByteArray Head();
inline constexpr int Version = 1;

// An event as one line, its newline included.
QByteArray Encode(const Progress::Event &event);

struct Decoded
{
    QList<Progress::Event> events;
    // Where reading can go on next time: after the last line read whole and
    // right (or after the head). A line that is not (yet) whole after it is
    // read again then.
    qsizetype resume = 0;
    int spoilt = 0;       // whole lines, checksum or content wrong, passed over
    bool foreign = false; // not a file of ours
};

// The events of `data`: a file's bytes from its head (`head`), or from
// where a reading before ended. `resume` counts from `data`'s start.
Decoded Decode(QByteArrayView data, bool head = true);

// The CRC-32 of `data` (the polynomial of zip and PNG).
quint32 Crc32(QByteArrayView data);

} // namespace Sync
