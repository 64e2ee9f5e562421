#!/usr/bin/python3
"""Lists, for reading over by someone who knows the field, every place of the
verses where what a formula contains could have been read wrong, in five
sheets, and with the herbs and the synonyms four more:

1. shorthands: each one-character span with every herb it stands for across
   the text, and where (术 for 白术 here and 苍术 there);
2. written forms: each herb with every way the verses write it;
3. herb here, plain there: each character that names a herb somewhere and is
   left as ordinary text elsewhere (和, 连, 防, 知, 及), at each such place;
4. ordinary characters of herb names: verse characters left as ordinary text
   that stand in any herb's standard name, at each place;
5. not yet described: the formulas of the text the data has no line for;
6. adjuncts by formula: what each formula takes from its source's directions
   (用法: the 生姜、大枣 it is decocted with, a vehicle, a binder), where the
   verse names it and where it does not;
7. inherited adjuncts: for each derived formula, its base's adjuncts, which it
   has again by its own source and which it goes without, and its own;
8. alternatives: each formula's herbs that textbooks give otherwise (原: its
   source's writing; 或: another textbook's);
9. synonyms: each standard name with the other names taken for it, and why.

Usage: audit_composition.py SPANS.tsv FULLTEXT.txt [HERBS.tsv SYNONYMS.txt]
SPANS.tsv is what `composition-export --spans` prints, HERBS.tsv what
`composition-export --herbs` prints; SYNONYMS.txt is content/synonyms.txt.
"""
import collections
import re
import sys


def herb_sheets(herbs_path, synonyms_path):
    """The sheets of adjuncts, alternatives and synonyms."""
    formulas = collections.OrderedDict()  # key -> (base, [herb rows])
    with open(herbs_path, encoding="utf-8") as f:
        for row in f:
            key, base, herb, written, line, adjunct, alternatives = row.rstrip("\n").split("\t")
            formulas.setdefault(key, (base, []))[1].append(dict(
                herb=herb, written=written, line=line, adjunct=bool(adjunct), alternatives=alternatives))
    sheets = collections.OrderedDict((name, []) for name in (
        "adjuncts by formula", "inherited adjuncts", "alternatives", "synonyms"))

    def said(h):
        return "%s=%s" % (h["herb"], "%s@%s" % (h["written"], h["line"]) if h["written"] else "~")

    for key, (base, herbs) in formulas.items():
        adjuncts = [h for h in herbs if h["adjunct"]]
        if adjuncts:
            sheets["adjuncts by formula"].append("%s  %s" % (key, "  ".join(said(h) for h in adjuncts)))
        alternatives = [h for h in herbs if h["alternatives"]]
        if alternatives:
            sheets["alternatives"].append("%s  %s" % (key, "  ".join(
                "%s | %s" % (h["herb"], h["alternatives"]) for h in alternatives)))
        if base and base in formulas:
            of_base = [h["herb"] for h in formulas[base][1] if h["adjunct"]]
            own = [h["herb"] for h in adjuncts]
            listed = [h["herb"] for h in herbs if not h["adjunct"]]  # in its own list of ingredients
            kept = [h if h in own else h + " (in its list)" for h in of_base if h in own or h in listed]
            dropped = [h for h in of_base if h not in own and h not in listed]
            added = [h for h in own if h not in of_base]
            if of_base or own:
                sheets["inherited adjuncts"].append("%s < %s  base's: %s；again, by its own source: %s；without: %s；its own: %s" % (
                    key, base, "、".join(of_base) or "—", "、".join(kept) or "—", "、".join(dropped) or "—",
                    "、".join(added) or "—"))
    with open(synonyms_path, encoding="utf-8") as f:
        for row in f:
            row = row.strip()
            if not row or row.startswith("#"):
                continue
            entry, _, reason = row.partition(" #")
            sheets["synonyms"].append("%s  (%s)" % (entry.strip(), reason.strip().lstrip("#").strip()))
    return sheets


def main(spans_path, text_path, herbs_path=None, synonyms_path=None):
    with open(text_path, encoding="utf-8") as f:
        lines = f.read().replace("\r\n", "\n").split("\n")
    spans = []
    with open(spans_path, encoding="utf-8") as f:
        for row in f:
            line, column, length, kind, formula, herbs = row.rstrip("\n").split("\t")
            spans.append(dict(line=int(line), column=int(column), length=int(length), kind=kind, formula=formula,
                              herbs=[h for h in herbs.split("、") if h]))

    # The verse lines of each formula of the text, and which are described.
    titles = {}  # title line (1-based) -> key
    verses = {}  # key -> [line numbers]
    category = ""
    key = None
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if stripped.startswith(">>>>>>"):
            category = re.sub(r"^[一二三四五六七八九十]+、", "", stripped[6:])
            key = None
        elif stripped.startswith("附：") and "(" in stripped:
            category = stripped.split(")", 1)[-1]
            key = None
        elif re.match(r"^\d+[．.]", stripped):
            key = category + "/" + re.sub(r"^\d+[．.]", "", stripped)
            titles[number] = key
            verses[key] = []
        elif key and "\u3000" in stripped:
            verses[key].append(number)
    described = {s["formula"] for s in spans}
    verse_of = {}
    for key, numbers in verses.items():
        for number in numbers:
            verse_of[number] = key
    described_lines = {n for key, numbers in verses.items() if key in described for n in numbers}

    covered = collections.defaultdict(set)  # line -> columns in any span
    herb_at = collections.defaultdict(set)  # line -> columns in herb spans
    for s in spans:
        for c in range(s["column"], s["column"] + s["length"]):
            covered[s["line"]].add(c)
            if s["kind"] != "name":
                herb_at[s["line"]].add(c)

    def marked(number, column, length=1):
        line = lines[number - 1]
        return "%5d  %s[%s]%s" % (number, line[:column], line[column:column + length], line[column + length:])

    sheets = collections.OrderedDict((name, []) for name in (
        "shorthands", "written forms", "herb here, plain there", "ordinary characters of herb names",
        "not yet described"))

    by_char = collections.defaultdict(lambda: collections.defaultdict(list))
    forms = collections.defaultdict(collections.Counter)
    herb_chars = set()
    for s in spans:
        if s["kind"] == "name":
            continue
        written = lines[s["line"] - 1][s["column"]:s["column"] + s["length"]]
        for herb in s["herbs"]:
            forms[herb][written] += 1
            herb_chars.update(herb)
        if s["length"] == 1:
            by_char[written]["、".join(s["herbs"])].append(s)
    for char in sorted(by_char):
        stands = by_char[char]
        sheets["shorthands"].append("%s  %s" % (char, "；".join(
            "%s ×%d" % (herbs, len(places)) for herbs, places in sorted(stands.items()))))
        if len(stands) > 1:
            for herbs, places in sorted(stands.items()):
                for s in places:
                    sheets["shorthands"].append("    %s  %s (%s)" % (marked(s["line"], s["column"]), herbs, s["formula"]))
    for herb in sorted(forms):
        sheets["written forms"].append("%s  %s" % (herb, "、".join(
            "%s ×%d" % (w, n) for w, n in forms[herb].most_common())))

    used = {lines[s["line"] - 1][c] for s in spans if s["kind"] != "name"
            for c in range(s["column"], s["column"] + s["length"])}
    for number in sorted(described_lines):
        line = lines[number - 1]
        for column, char in enumerate(line):
            if column in covered[number] or char in "\u3000，。、；：":
                continue
            if char in used:
                sheets["herb here, plain there"].append("%s  %s (%s)" % (marked(number, column), char,
                                                                          verse_of[number]))
            if char in herb_chars:
                sheets["ordinary characters of herb names"].append("%s  %s (%s)" % (marked(number, column), char,
                                                                                     verse_of[number]))
    for number, key in sorted(titles.items()):
        if key not in described:
            sheets["not yet described"].append("%5d  %s" % (number, key))

    if herbs_path:
        sheets.update(herb_sheets(herbs_path, synonyms_path))

    for name, rows in sheets.items():
        print("== %s: %d" % (name, len(rows)))
        for row in rows:
            print(row)
        print()


if __name__ == "__main__":
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    main(*sys.argv[1:])
