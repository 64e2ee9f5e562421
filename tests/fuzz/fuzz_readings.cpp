// The readings of any text: each line read whole gives every character once,
// in order, inside its word; a place read alone (the tooltip's way) reads as
// the line does; the export has one ruby per character with a reading.
#include "FuzzInput.h"
#include "Readings.h"
#include "ReadingsExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    qsizetype withReadings = 0;
    for (const QString &line : text.split(u'\n')) {
        const QList<Readings::Reading> readings = Readings::OfLine(line);
        qsizetype next = 0;
        for (const Readings::Reading &reading : readings) {
            if (reading.start != next || reading.length < 1 || reading.length > 2
                || reading.wordStart > reading.start || reading.wordStart + reading.wordLength < reading.start + reading.length)
                __builtin_trap();
            next += reading.length;
            if (reading.syllable >= 0) {
                ++withReadings;
                if (Readings::Syllable(reading.syllable).isEmpty() || Readings::Toneless(reading.syllable).isEmpty())
                    __builtin_trap();
            }
            // Lines shorter than the stretch read around a place read the same.
            if (line.size() < 200) {
                const Readings::Reading alone = Readings::At(line, reading.start + reading.length - 1);
                if (alone.start != reading.start || alone.syllable != reading.syllable
                    || alone.wordStart != reading.wordStart || alone.wordLength != reading.wordLength)
                    __builtin_trap();
                if ((reading.syllable >= 0) == Readings::Describe(line, reading.start).isEmpty())
                    __builtin_trap();
            }
        }
        if (next != line.size())
            __builtin_trap();
    }
    if (Readings::ExportHtml(text).count("<ruby>") != withReadings)
        __builtin_trap();
    return 0;
}
