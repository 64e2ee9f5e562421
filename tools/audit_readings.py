#!/usr/bin/python3
"""Lists, for reading over by someone who knows the field, every place of the
built-in text whose reading could be wrong, in five sheets:

1. in use today: places read in a way the 2013 standard table no longer
   lists for that character;
2. abbreviations: characters read alone whose reading differs from the one
   they have at every place where they begin or end a word of the text (翘
   alone against 连翘: a herb's name cut to one character keeps the herb's
   reading);
3. word edges: words of the general lexicon that change a character's usual
   reading, or that overlap a word of the field's lexicon in the same line
   (肾中邪 is 肾中|邪, not 中邪);
4. usual readings: each character read by its usual reading that has more
   than one reading in use today, at each of its places;
5. field entries: each entry of the field's lexicon at each of its places.

Usage: audit_readings.py PLACES.tsv FIELD.txt
PLACES.tsv is what the readings-places target prints.
"""
import collections
import sys


def marked(line, at, length=1):
    return line[:at] + "[" + line[at:at + length] + "]" + line[at + length:]


def main(places_path, field_path):
    field = set()
    with open(field_path, encoding="utf-8") as lines:
        for row in lines:
            row = row.split("#", 1)[0].strip()
            if row:
                field.add(row.split("\t")[0])
    places = []
    with open(places_path, encoding="utf-8") as rows:
        for row in rows:
            number, line, at, char, reading, source, word, in_use, usual = row.rstrip("\n").split("\t")
            places.append(dict(number=int(number), line=line, at=int(at), char=char, reading=reading,
                               source=source, word=word, in_use=[r for r in in_use.split(",") if r], usual=usual))

    sheets = collections.OrderedDict((name, []) for name in (
        "in use today", "abbreviations", "word edges", "usual readings", "field entries"))
    # How each character reads where it begins or ends a word of the text.
    in_words = collections.defaultdict(set)
    for p in places:
        if len(p["word"]) > 1 and p["char"] in (p["word"][0], p["word"][-1]):
            in_words[p["char"]].add((p["word"], p["reading"]))
    for p in places:
        where = "%4d  %s" % (p["number"], marked(p["line"], p["at"]))
        said = "%s %s (%s %s)" % (p["char"], p["reading"], p["source"], p["word"])
        if p["in_use"] and p["reading"] not in p["in_use"]:
            sheets["in use today"].append("%s  %s; in use: %s" % (where, said, "、".join(p["in_use"])))
        if len(p["word"]) == 1:
            differs = sorted(w for w, r in in_words[p["char"]] if r != p["reading"])
            if differs and len(differs) == len(in_words[p["char"]]) \
                    and len({r for _, r in in_words[p["char"]]}) == 1:
                sheets["abbreviations"].append("%s  %s; in the text's words: %s" % (where, said, "、".join(differs)))
        elif p["source"] == "word" and p["word"] not in field:
            overlaps = [w for w in field if len(w) > 1 and w in p["line"] and w not in p["word"]
                        and any(c in p["word"] for c in w) and overlap(p["line"], p["word"], w)]
            if p["reading"] != p["usual"] or overlaps:
                sheets["word edges"].append("%s  %s%s" % (where, said, "; overlaps " + "、".join(overlaps)
                                                          if overlaps else "; usual " + p["usual"]))
        if p["source"] == "usual" and len(set(p["in_use"])) > 1:
            sheets["usual readings"].append("%s  %s; in use: %s" % (where, said, "、".join(p["in_use"])))
        if p["source"] in ("field", "word") and p["word"] in field:
            sheets["field entries"].append("%s  %s" % (where, said))
    for name, found in sheets.items():
        print("== %s: %d places" % (name, len(found)))
        for row in found:
            print("   " + row)


def overlap(line, general, word):
    """Whether `general` and the field's `word` overlap somewhere in `line`
    without one holding the other."""
    for g in find_all(line, general):
        for w in find_all(line, word):
            if g < w + len(word) and w < g + len(general) \
                    and not (g <= w and w + len(word) <= g + len(general)) \
                    and not (w <= g and g + len(general) <= w + len(word)):
                return True
    return False


def find_all(line, word):
    at = line.find(word)
    while at >= 0:
        yield at
        at = line.find(word, at + 1)


if __name__ == "__main__":
    main(*sys.argv[1:3])
