#!/usr/bin/python3
"""Writes the readings table compiled into the reader: every Han character's
readings with tones (its usual reading first), and the lexicon of words read
in context, from a general word list and the field's own list, which has the
last word. Only integers and text: no pointers, so that none of its pages
needs relocating when the program loads.

Usage: make_readings_table.py Unihan_Readings.txt.bz2 WORDS.json FIELD.txt OUTPUT.cpp

WORDS.json maps a word to [readings separated by spaces, frequency].
"""
import json
import sys
import unicodedata

import unihan

# The usual reading is the first toned one in this order of the fields: the
# dictionary reading first, then the frequency-ordered and the dictionaries'.
FIELDS = unihan.FIELDS
MAX_WORD = 8  # UTF-16 units; longer entries of the word list are idioms and phrases


def han(char):
    """Whether a word may hold `char`: Han characters of the BMP only, so
    that a word never reaches across a character of another script (the
    reader starts reading a place after the last such character)."""
    code = ord(char)
    return 0x3400 <= code <= 0x4DBF or 0x4E00 <= code <= 0x9FFF or 0xF900 <= code <= 0xFAFF or code == 0x3007
TONE_MARKS = "\u0304\u0301\u030c\u0300"


def toned(syllable):
    return any(mark in unicodedata.normalize("NFD", syllable) for mark in TONE_MARKS)


def letters(syllable):
    decomposed = unicodedata.normalize("NFD", syllable)
    return unicodedata.normalize("NFC", "".join(c for c in decomposed if c not in TONE_MARKS))


def read_unihan(path):
    """Each character's readings, the usual one first; and of those, the ones
    in use today: the 2013 standard table's (kTGHZ2013)."""
    fields = {}
    for char, field, words in unihan.readings(path):
        fields.setdefault(char, {})[field] = words
    table, modern = {}, {}
    for char, found in fields.items():
        readings = []
        for field in FIELDS:
            for reading in found.get(field, []):
                reading = unicodedata.normalize("NFC", reading)
                if reading not in readings:
                    readings.append(reading)
        in_use = {unicodedata.normalize("NFC", r) for r in found.get("kTGHZ2013", [])}
        # A neutral-tone reading is never the usual one where a toned one
        # exists, nor one the 2013 table no longer lists where it lists any.
        readings.sort(key=lambda r: (not toned(r), bool(in_use) and r not in in_use))
        table[char] = readings
        modern[char] = in_use
    return table, modern


def read_field(path):
    """The field's words: each one's reading, and the other reading the
    field also accepts (an empty list where there is none)."""
    words = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            word, reading, *also = line.split("\t")
            syllables, other = reading.split(), also[0].split() if also else []
            if len(syllables) != len(word) or not all(han(c) for c in word) or len(also) > 1 \
                    or (other and (len(other) != len(word) or other == syllables)):
                raise ValueError("%s:%d: one syllable per Han character of the BMP: %r" % (path, number, line))
            if word in words:
                raise ValueError("%s:%d: %s twice" % (path, number, word))
            words[word] = ([unicodedata.normalize("NFC", s) for s in syllables],
                           [unicodedata.normalize("NFC", s) for s in other])
    return words


def general_reading(word, reading, chars):
    """The word list's reading in the form the verses are read: 一 and 不
    with their own tones (the list marks the tone changes of speech), a
    neutral syllable as the character's toned reading with the same letters.
    None where a syllable is no reading of its character."""
    syllables = [unicodedata.normalize("NFC", s) for s in reading.split()]
    if len(syllables) != len(word):
        return None
    result = []
    for char, syllable in zip(word, syllables):
        own = chars.get(char)
        if not own:
            return None
        if char in "一不" and letters(syllable) == letters(own[0]):
            syllable = own[0]
        elif not toned(syllable):
            same = [r for r in own if toned(r) and letters(r) == letters(syllable)]
            if same:
                syllable = same[0]
        if syllable not in own and letters(syllable) not in {letters(r) for r in own}:
            return None
        result.append(syllable)
    return result


def main(han_database, general, field, target):
    chars, modern = read_unihan(han_database)
    words = {}
    with open(general, encoding="utf-8") as source:
        for word, (reading, _frequency) in json.load(source).items():
            if 2 <= len(word) <= MAX_WORD and all(han(c) for c in word):
                syllables = general_reading(word, reading, chars)
                if syllables:
                    words[word] = (syllables, 0)
    also = {}
    for word, (syllables, other) in read_field(field).items():
        words[word] = (syllables, 1)
        if other:
            also[word] = other

    syllables = sorted({s for r in chars.values() for s in r} | {s for r, _ in words.values() for s in r}
                       | {s for r in also.values() for s in r})
    number = {s: i for i, s in enumerate(syllables)}
    blob = [s.encode("utf-8") for s in syllables]
    offsets, at = [], 0
    for b in blob:
        offsets.append(at)
        at += len(b) + 1
    assert at < 65536 and len(syllables) < 65535

    char_list = sorted(chars, key=ord)
    char_start, char_readings, char_modern = [], [], []
    for c in char_list:
        char_start.append(len(char_readings))
        char_readings.extend(number[s] for s in chars[c])
        char_modern.extend(int(s in modern[c]) for s in chars[c])
    char_start.append(len(char_readings))

    # Words in the order of their UTF-16 units, so that a word's place is
    # found by binary search on the line's units.
    word_list = sorted(words, key=lambda w: w.encode("utf-16-be"))
    word_start, word_syllables, flags, text = [], [], [], []
    for w in word_list:
        word_start.append(len(word_syllables))
        text.append(w)
        word_syllables.extend(number[s] for s in words[w][0])
        flags.append(words[w][1])
    word_start.append(len(word_syllables))
    # The field's accepted other readings, by word, in the words' order.
    also_word, also_start, also_syllables = [], [], []
    for i, w in enumerate(word_list):
        if w in also:
            also_word.append(i)
            also_start.append(len(also_syllables))
            also_syllables.extend(number[s] for s in also[w])
    also_start.append(len(also_syllables))
    # The directory of first characters: where each one's words begin, and
    # the length of its longest word.
    firsts, first_start, first_longest = [], [], []
    for i, w in enumerate(word_list):
        if not firsts or firsts[-1] != w[0]:
            firsts.append(w[0])
            first_start.append(i)
            first_longest.append(0)
        first_longest[-1] = max(first_longest[-1], len(w))
    first_start.append(len(word_list))

    def rows(values, per_line=16):
        values = [str(v) for v in values]
        return ",\n".join("    " + ", ".join(values[i:i + per_line]) for i in range(0, len(values), per_line))

    def utf16_literal(strings, per_line=40):
        joined = "".join(strings)
        return "\n".join('    u"' + joined[i:i + per_line] + '"' for i in range(0, len(joined), per_line))

    with open(target, "w", encoding="utf-8") as out:
        out.write("// Generated by tools/make_readings_table.py. Do not edit.\n")
        out.write('#include "ReadingsTable.h"\n\nnamespace ReadingsTable {\n\n')
        out.write("const char SyllableText[] =\n")
        for i in range(0, len(blob), 12):
            out.write('    "' + "".join(b.decode("utf-8") + "\\0" for b in blob[i:i + 12]) + '"\n')
        out.write(";\n")
        out.write("const std::uint16_t SyllableOffsets[] = {\n%s\n};\n" % rows(offsets))
        out.write("const int SyllableCount = %d;\n\n" % len(syllables))
        out.write("const char32_t Characters[] = {\n%s\n};\n" % rows([ord(c) for c in char_list], 12))
        out.write("const std::uint32_t CharacterStart[] = {\n%s\n};\n" % rows(char_start, 12))
        out.write("const std::uint16_t CharacterReadings[] = {\n%s\n};\n" % rows(char_readings))
        out.write("const std::uint8_t CharacterModern[] = {\n%s\n};\n" % rows(char_modern, 32))
        out.write("const int CharacterCount = %d;\n\n" % len(char_list))
        out.write("const char16_t WordText[] =\n%s;\n" % utf16_literal(text))
        out.write("const std::uint32_t WordStart[] = {\n%s\n};\n" % rows(word_start, 12))
        out.write("const std::uint16_t WordSyllables[] = {\n%s\n};\n" % rows(word_syllables))
        out.write("const std::uint8_t WordField[] = {\n%s\n};\n" % rows(flags, 32))
        out.write("const int WordCount = %d;\n" % len(word_list))
        # (A zero where there is none: C++ has no empty arrays.)
        out.write("const std::uint32_t AlsoWord[] = {\n%s\n};\n" % rows(also_word or [0], 12))
        out.write("const std::uint32_t AlsoStart[] = {\n%s\n};\n" % rows(also_start, 12))
        out.write("const std::uint16_t AlsoSyllables[] = {\n%s\n};\n" % rows(also_syllables or [0]))
        out.write("const int AlsoCount = %d;\n\n" % len(also_word))
        out.write("const char16_t FirstUnits[] = {\n%s\n};\n" % rows([ord(c) for c in firsts], 12))
        out.write("const std::uint32_t FirstStart[] = {\n%s\n};\n" % rows(first_start, 12))
        out.write("const std::uint8_t FirstLongest[] = {\n%s\n};\n" % rows(first_longest, 32))
        out.write("const int FirstCount = %d;\n\n" % len(firsts))
        out.write("} // namespace ReadingsTable\n")


if __name__ == "__main__":
    main(*sys.argv[1:5])
