"""Reading the Mandarin readings of the Unicode Han database, for the
generators of the tables compiled into the reader."""
import bz2

# The fields with Mandarin readings.
FIELDS = ("kMandarin", "kHanyuPinlu", "kTGHZ2013", "kXHC1983", "kHanyuPinyin")


def readings(path):
    """Yields (character, field, readings) for each field with Mandarin
    readings, the readings with their tone marks, in the field's order."""
    with bz2.open(path, "rt", encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field not in FIELDS:
                continue
            if field == "kHanyuPinlu":  # cān(525) shēn(25)
                words = [w.split("(")[0] for w in value.split()]
            elif field == "kMandarin":  # cān, or several separated by spaces
                words = value.split()
            else:  # 10387.230:shēn,sān,cān 0102.040:cān
                words = [r for entry in value.split() for r in entry.split(":", 1)[1].split(",")]
            yield chr(int(code[2:], 16)), field, words
