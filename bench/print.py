#!/usr/bin/python3
"""Prints the 注音版 and the 默写纸 to PDF with headless Chromium and says
how long that took, how many pages, how full they are and how large. The
baseline, printed by the same Chromium in the same run: the text itself as a
plain page (one <pre>, no readings). With a second exporter (another build's,
`--before`), its pages are printed and measured alike, for a before and after.

A page's fill is how far down its area between the margins the printing
reaches (the page number in the foot margin aside), read off the page
rendered in grey at 20 dots an inch.

Usage: bench/print.py build/readings-export content/fulltext.txt [--before OTHER/readings-export]
"""
import html
import os
import re
import subprocess
import sys
import tempfile
import time


def print_pdf(page, pdf, profile):
    began = time.monotonic()
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    "--user-data-dir=" + profile, "--print-to-pdf=" + pdf, "file://" + page],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - began
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    return seconds, int(re.search(r"Pages:\s+(\d+)", info).group(1)), os.path.getsize(pdf)


def fill(pdf, pages):
    """Each page's fill, 0 to 1: its last dark row within the area between
    the A4 page's 18 mm margins."""
    fills = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-r", "20", "-gray", pdf, os.path.join(folder, "p")], check=True)
        for name in sorted(os.listdir(folder))[:pages]:
            with open(os.path.join(folder, name), "rb") as image:
                data = image.read()
            # A binary PGM: "P5\n<width> <height>\n255\n" then the rows.
            header = data.split(b"\n", 3)
            width, height = (int(v) for v in header[1].split())
            rows = header[3]
            top, bottom = round(height * 18 / 297), round(height * (297 - 18) / 297)
            last = top
            for y in range(top, bottom):
                if min(rows[y * width:(y + 1) * width]) < 160:
                    last = y
            fills.append((last - top) / (bottom - top))
    return fills


def measure(name, exporter, arguments, folder, profile, base_time, base_pages, base_size, label=""):
    page = os.path.join(folder, "export.html")
    began = time.monotonic()
    subprocess.run([exporter, page] + arguments, check=True)
    exported = time.monotonic() - began
    pdf = os.path.join(folder, "export.pdf")
    seconds, pages, size = print_pdf(page, pdf, profile)
    fills = fill(pdf, pages)
    print("%s%s: export %.0f ms (the program's start included), %d KB; printed in %.1f s (%.2f x baseline), "
          "%d pages (%.2f x), filled %.0f%% on average, %d under 40%%; %d KB (%.2f x)"
          % (name, label, exported * 1000, os.path.getsize(page) // 1024, seconds, seconds / base_time, pages,
             pages / base_pages, 100 * sum(fills) / len(fills), sum(1 for f in fills if f < 0.4), size // 1024,
             size / base_size))


def main(exporter, text_path, before=None):
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "profile")
        plain = os.path.join(folder, "plain.html")
        with open(text_path, encoding="utf-8") as source, open(plain, "w", encoding="utf-8") as out:
            out.write('<!DOCTYPE html><meta charset="utf-8"><pre>%s</pre>' % html.escape(source.read()))
        print_pdf(plain, os.path.join(folder, "warm.pdf"), profile)  # Chromium's first start
        base_time, base_pages, base_size = print_pdf(plain, os.path.join(folder, "plain.pdf"), profile)
        print("baseline, the plain text: %.1f s, %d pages, %d KB" % (base_time, base_pages, base_size // 1024))
        for name, arguments in (("注音版", []), ("默写纸", ["sheet"]), ("默写纸, no readings", ["sheet", "nopinyin"])):
            if before:
                measure(name, os.path.abspath(before), arguments, folder, profile, base_time, base_pages, base_size,
                        " (before)")
            measure(name, exporter, arguments, folder, profile, base_time, base_pages, base_size)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[sys.argv.index("--before") + 1] if "--before" in sys.argv else None)
