#!/usr/bin/python3
"""Prints the 注音版 and the 默写纸 to PDF with headless Chromium and says
how long that took, how many pages and how large. The baseline, printed by
the same Chromium in the same run: the text itself as a plain page (one
<pre>, no readings).

Usage: bench/print.py build/readings-export content/fulltext.txt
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


def main(exporter, text_path):
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "profile")
        plain = os.path.join(folder, "plain.html")
        with open(text_path, encoding="utf-8") as source, open(plain, "w", encoding="utf-8") as out:
            out.write('<!DOCTYPE html><meta charset="utf-8"><pre>%s</pre>' % html.escape(source.read()))
        print_pdf(plain, os.path.join(folder, "warm.pdf"), profile)  # Chromium's first start
        base_time, base_pages, base_size = print_pdf(plain, os.path.join(folder, "plain.pdf"), profile)
        print("baseline, the plain text: %.1f s, %d pages, %d KB" % (base_time, base_pages, base_size // 1024))
        for name, arguments in (("注音版", []), ("默写纸", ["sheet"]), ("默写纸, no readings", ["sheet", "nopinyin"])):
            page = os.path.join(folder, "export.html")
            began = time.monotonic()
            subprocess.run([exporter, page] + arguments, check=True)
            exported = time.monotonic() - began
            seconds, pages, size = print_pdf(page, os.path.join(folder, "export.pdf"), profile)
            print("%s: export %.0f ms (the program's start included), %d KB; printed in %.1f s (%.2f x baseline), "
                  "%d pages (%.2f x), %d KB (%.2f x)" % (name, exported * 1000, os.path.getsize(page) // 1024, seconds,
                                                        seconds / base_time, pages, pages / base_pages, size // 1024,
                                                        size / base_size))


if __name__ == "__main__":
    main(*sys.argv[1:3])
