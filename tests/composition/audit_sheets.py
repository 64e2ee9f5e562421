#!/usr/bin/python3
"""The read-over's sheets, made from the built-in data as the docs say
(composition-export's spans and herbs through tools/audit_composition.py):
every formula described, and the sheets of adjuncts saying what the data has:
二陈汤's 乌梅 its own 用法, 温胆汤 going without it and having its own 大枣,
柴平汤's 姜 tied to its own 煎加姜枣.

Usage: audit_sheets.py COMPOSITION-EXPORT AUDIT.py FULLTEXT.txt SYNONYMS.txt
"""
import os
import subprocess
import sys
import tempfile


def sheets_of(export, audit, fulltext, synonyms):
    with tempfile.TemporaryDirectory() as folder:
        spans, herbs = os.path.join(folder, "spans.tsv"), os.path.join(folder, "herbs.tsv")
        for flag, path in (("--spans", spans), ("--herbs", herbs)):
            with open(path, "wb") as out:
                subprocess.run([export, flag], stdout=out, check=True)
        printed = subprocess.run([sys.executable, audit, spans, fulltext, herbs, synonyms],
                                 capture_output=True, check=True).stdout.decode("utf-8")
    sheets, name = {}, None
    for row in printed.splitlines():
        if row.startswith("== "):
            name = row[3:].rpartition(":")[0]
            sheets[name] = []
        elif row and name:
            sheets[name].append(row)
    return sheets


def row_of(sheet, key):
    found = [row for row in sheet if row.split()[0] == key]
    return found[0] if len(found) == 1 else ""


def main(export, audit, fulltext, synonyms):
    sheets = sheets_of(export, audit, fulltext, synonyms)
    failures = []

    def expect(what, ok):
        if not ok:
            failures.append(what)

    expect("every formula described", sheets.get("not yet described") == [])
    adjuncts = sheets.get("adjuncts by formula", [])
    expect("二陈汤's 乌梅, unnamed, its 用法", "乌梅=~" in row_of(adjuncts, "除痰之剂/二陈汤").split())
    expect("柴平汤's 姜 tied to its own line", "生姜=姜@300" in row_of(adjuncts, "消补之剂/柴平汤").split())
    inherited = row_of(sheets.get("inherited adjuncts", []), "除痰之剂/温胆汤")
    expect("温胆汤 goes without 乌梅", "without: 乌梅" in inherited)
    expect("温胆汤 has its own 大枣", "its own: 大枣" in inherited)
    alternatives = sheets.get("alternatives", [])
    expect("理中汤's 干姜, its source's", "干姜" in row_of(alternatives, "祛寒之剂/理中汤"))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
