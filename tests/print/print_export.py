#!/usr/bin/python3
"""Prints the 注音版, the recitation sheets, the 组成表 and its sheet with
headless Chromium, as a user would from a browser, and reads the PDFs back page by page with
pdftotext: a title page and contents whose page numbers are right, each page
headed as books are, by the category of its last heading or else of its
first formula (and on a sheet a line for the name and the date), no
heading or 增辑 alone at a page's foot, no formula split across pages (its
title and its last line on one page; one longer than a page begins a page
and goes on over the next under its title marked 续), every page numbered, every reading
apart from its neighbours (two readings run together come out as one word),
no two words printed over each other (their boxes, as pdftotext -bbox gives
them, apart), a category's row in the contents never at a column's foot, and
the sheets show the names and none of the verse.

Usage: print_export.py READINGS-EXPORT [KEEP_DIR]
"""
import collections
import html
import os
import re
import subprocess
import sys
import tempfile

failures = []


def check(what, ok, detail=""):
    print(("PASS " if ok else "FAIL ") + what + ("" if ok else ": " + detail))
    if not ok:
        failures.append(what)


def han(text):
    return "".join(c for c in text if "\u3400" <= c <= "\u9fff")


def shown(fragment):
    """The characters a fragment of the page shows, without its readings."""
    fragment = re.sub(r"<rt>.*?</rt>|<rp>.*?</rp>|<span class=\"marker\">.*?</span>", "", fragment)
    return html.unescape(re.sub(r"<[^>]*>", "", fragment))


def structure(page):
    """The headings, and each formula's title, last line and whether it is
    the rest of the one before (续), as exported."""
    headings = [han(shown(h)) for h in re.findall(r"<h2[^>]*>(.*?)</h2>", page)]
    formulas = []
    for kind, section in re.findall(r"<section( class=\"continued\")?>(.*?)</section>", page, re.S):
        title = han(shown(re.search(r"<h3>(.*?)</h3>", section).group(1)))
        # A verse line, or a line of the herbs or of the verse beside them
        # where the composition is shown, or a row to write them on.
        lines = re.findall(r'<(?:p|div class="[hv]"|div class="rule")>(.*?)</(?:p|div)>', section)
        last = [han(shown(line)) for line in lines if han(shown(line))]
        formulas.append((title, last[-1] if last else "", bool(kind)))
    readings = re.findall(r"<rt>(.*?)</rt>", page)
    return headings, formulas, readings


def word_boxes(pdf):
    """Each page's words as pdftotext -bbox gives them: (left, top, right,
    bottom, word), in points."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
    number = r'([-\d.]+)'
    word = re.compile(r'<word xMin="%s" yMin="%s" xMax="%s" yMax="%s">(.*?)</word>' % ((number,) * 4))
    return [[(float(a), float(b), float(c), float(d), html.unescape(w)) for a, b, c, d, w in word.findall(body)]
            for body in re.findall(r"<page[^>]*>(.*?)</page>", out, re.S)]


def overlapping(words, slack=0.1):
    """The pairs of words whose boxes overlap by more than `slack` points
    both ways."""
    words = sorted(words, key=lambda w: w[1])
    found = []
    for i, a in enumerate(words):
        for b in words[i + 1:]:
            if b[1] >= a[3] - slack:
                break
            if min(a[2], b[2]) - max(a[0], b[0]) > slack and min(a[3], b[3]) - max(a[1], b[1]) > slack:
                found.append((a[4], b[4]))
    return found


def print_pdf(source, target):
    # The sandbox needs user namespaces that a container or root may not
    # have; the page printed is our own file.
    profile = tempfile.mkdtemp(prefix="chromium-")
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    "--user-data-dir=" + profile,
                    "--print-to-pdf=" + target, "file://" + source],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    info = subprocess.run(["pdfinfo", target], check=True, capture_output=True, text=True).stdout
    count = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    pages = []
    for number in range(1, count + 1):
        text = subprocess.run(["pdftotext", "-layout", "-f", str(number), "-l", str(number), target, "-"],
                              check=True, capture_output=True, text=True).stdout
        raw = subprocess.run(["pdftotext", "-f", str(number), "-l", str(number), target, "-"],
                             check=True, capture_output=True, text=True).stdout
        pages.append(([han(line) for line in text.splitlines() if han(line)], raw))
    return pages, word_boxes(target)


def verse_lines(page):
    """The verse lines of the formulas, as shown."""
    return {han(shown(line)) for section in re.findall(r"<section[^>]*>(.*?)</section>", page, re.S)
            for line in re.findall(r"<p>(.*?)</p>", section)} - {""}


def judge(name, page, pages, boxes, sheet, pinyin, verse):
    headings, formulas, readings = structure(page)
    check("%s: printed (%d pages)" % (name, len(pages)), len(pages) >= len(headings) and len(pages) < 4 * len(headings) + 10,
          "%d pages for %d categories" % (len(pages), len(headings)))
    # The whole text opens with a title page and the contents; then the
    # pages as laid out, each headed by its category.
    front = 1 + page.count('<div class="toc">') if 'class="titlepage"' in page else 0
    heads = [han(shown(h)) for h in re.findall(r'<header class="pagehead"><span>(.*?)</span>', page)]
    check("%s: the pages as laid out (%d, then %d)" % (name, front, len(heads)), front + len(heads) == len(pages),
          "%d printed" % len(pages))
    unheaded = [front + i + 1 for i, head in enumerate(heads)
                if front + i >= len(pages) or not pages[front + i][0] or not pages[front + i][0][0].startswith(head)
                or (sheet and "姓名" not in pages[front + i][0][0])]
    check("%s: each page headed by its category%s" % (name, " and a line for name and date" if sheet else ""),
          heads and not unheaded, "pages %s" % unheaded[:10])
    # As books head their pages: by the last category whose heading is on the
    # page, else by the one the page goes on with (that of its first formula).
    # Read from the print: the headings on each page, the head above them.
    names = {heading: re.sub(r"^附?[一二三四五六七八九十]+", "", heading) for heading in headings}
    current, misheaded = None, []
    for i in range(front, len(pages)):
        lines = pages[i][0]
        on = [line for line in lines[1:] if line in names]
        current = names[on[-1]] if on else current
        if not current or not lines or not lines[0].startswith(current):
            misheaded.append("%d %s (%s)" % (i + 1, lines[0] if lines else "", current))
    check("%s: each page headed by its last heading's category, else its first formula's" % name,
          len(pages) > front and not misheaded, "; ".join(misheaded[:5]))
    wrong = []
    for where, text in re.findall(r'<div class="row[^"]*" data-page="(\d+)"><span>(.*?)</span>', page):
        number = int(where)
        if number > len(pages) or not any(han(html.unescape(text)) in line for line in pages[number - 1][0]):
            wrong.append("%s %s" % (html.unescape(text), where))
    check("%s: the contents give each formula's page" % name, not front or (not wrong and "data-page" in page),
          " ".join(wrong[:5]))
    columns = ["" if piece.startswith("</div>") else piece.split("</div></div>")[0]
               for piece in page.split('<div class="column">')[1:]]
    feet = [html.unescape(re.findall(r"<span>(.*?)</span>", column)[-1]) for column in columns
            if column and re.findall(r'<div class="(row[^"]*)"', column)[-1] == "row category"]
    check("%s: no category alone at the foot of a column of the contents" % name, not front or (columns and not feet),
          " ".join(feet))
    ends = [i + 1 for i, (lines, _) in enumerate(pages) if lines and i >= front and lines[-1] in headings]
    check("%s: a category's heading never alone at a page's foot" % name, not ends, "pages %s" % ends)
    # The formulas in order, each looked for from the page of the one before
    # (a name can come twice), past the contents; the rest of one longer
    # than a page on the next page, under its title and 续.
    split, at, previous, continued = [], front, "", []
    for title, last, rest in formulas:
        where = [i for i in range(at, len(pages)) if title in pages[i][0]]
        if not where:
            split.append(title + " (title not found)")
            continue
        if rest:
            if title != previous.rstrip("续") + "续" or where[0] != at + 1:
                split.append(title + " (not on the page after %s)" % previous)
            continued.append("%s %d" % (title, where[0] + 1))
        at = where[0]
        if last and not any(last in line for line in pages[at][0]):
            split.append(title)
        previous = title
    check("%s: %d formulas, each on one page with its title%s" % (
              name, len(formulas) - len(continued),
              ", longer ones going on under their titles marked 续 (%s)" % ", ".join(continued) if continued else ""),
          not split and formulas, " ".join(split[:5]))
    # A page number at the foot of every page.
    unnumbered = [i + 1 for i, (_, raw) in enumerate(pages)
                  if str(i + 1) not in {line.strip() for line in raw.splitlines()} and not (front and i == 0)]
    check("%s: every page numbered%s" % (name, ", the title page aside" if front else ""), not unnumbered,
          "pages %s" % unnumbered[:10])
    # 增辑 heads the formulas after it: never the last thing on a page.
    alone = [i + 1 for i, (lines, _) in enumerate(pages) if lines and lines[-1] == "增辑"]
    check("%s: 增辑 never alone at a page's foot" % name, not alone, "pages %s" % alone)
    # Nothing printed over anything else: a block taller than the room the
    # layout gave it runs into the next one (增辑 over the title's readings).
    over = ["page %d: %s" % (i + 1, " ".join("%s/%s" % pair for pair in overlapping(words)[:3]))
            for i, words in enumerate(boxes) if overlapping(words)]
    check("%s: no two words printed over each other (%d words)" % (name, sum(map(len, boxes))),
          len(boxes) == len(pages) and not over, "; ".join(over[:5]))
    printed = collections.Counter(word for _, raw in pages for word in raw.split()
                                  if not han(word) and any(c.isalpha() for c in word))
    wanted = collections.Counter(readings)
    if pinyin:
        check("%s: every reading printed apart from its neighbours" % name, printed == wanted,
              "run together or lost: %s" % (list((printed - wanted).items())[:5] + list((wanted - printed).items())[:5]))
    else:
        check("%s: no readings" % name, not printed and not wanted, str(list(printed.items())[:5]))
    if sheet:
        printed = {line for lines, _ in pages for line in lines}
        check("%s: the verse left out" % name, len(verse) > 500 and not verse & printed and not verse_lines(page),
              " ".join(list(verse & printed)[:3]))


def main():
    exporter = os.path.abspath(sys.argv[1])
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    verse = set()
    with tempfile.TemporaryDirectory() as folder:
        for name, arguments, sheet, pinyin in (("注音版", [], False, True),
                                               ("默写纸", ["sheet"], True, True),
                                               ("默写纸 without readings, one category", ["sheet", "nopinyin", "category=1"],
                                                True, False),
                                               ("组成表", ["composition"], False, True),
                                               ("组成默写纸, one category", ["composition", "sheet", "category=2"],
                                                True, True)):
            page = os.path.join(folder, "export.html")
            subprocess.run([exporter, page] + arguments, check=True)
            pdf = os.path.join(keep or folder, "%s.pdf" % "-".join(["export"] + arguments))
            pages, boxes = print_pdf(page, pdf)
            with open(page, encoding="utf-8") as source:
                exported = source.read()
            verse = verse or verse_lines(exported)
            judge(name, exported, pages, boxes, sheet, pinyin, verse)
    print("%d checks failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
