#!/usr/bin/env python3
"""The guided tour on the real payterm against the real acquirer-sim, in Persian, and its folder as
a person opens it: every step reached its screen, the ledger ends with the purchase and the bill
confirmed and the unanswered purchase reversed, every ticket is on the page, and headless Chromium
loads every picture of index.html.

  index_page_test.py BUILD_DIR WORK_DIR
"""
import os
import subprocess
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEDGER_END = "consistent open=0 confirmed=2 reversed=1"
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "lib"))
from page_check import loaded_page  # noqa: E402


def images_loaded(folder, page):
    """(images on the page, images that did not load) as headless Chromium shows the page."""
    _, images, broken = loaded_page(folder, page)
    return images, broken


def main():
    build, work = (os.path.abspath(a) for a in sys.argv[1:3])
    out = os.path.join(work, "tour-fa")
    run = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tools", "tour", "tour.py"), "--build", build,
                          "--out", out, "--lang", "fa", "--exit"], capture_output=True, text=True, timeout=600)
    print(run.stdout, run.stderr)
    failures = []
    if run.returncode != 0:
        failures.append("the tour failed (exit %d)" % run.returncode)
    else:
        with open(os.path.join(out, "ledger.txt")) as f:
            ledger = f.read().strip().splitlines()
        if not ledger or ledger[-1] != LEDGER_END:
            failures.append("the ledger ends %r, not %r" % (ledger[-1:] , LEDGER_END))
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            page = f.read()
        tickets = sorted(n for n in os.listdir(os.path.join(out, "tickets")) if n.endswith(".png"))
        screens = sorted(n for n in os.listdir(out) if n.endswith(".png"))
        for name in ["tickets/" + t for t in tickets] + screens:
            if 'src="%s"' % name not in page:
                failures.append(name + " is not on the page")
        images, broken = images_loaded(out, "index.html")
        if len(images) != len(tickets) + len(screens):
            failures.append("%d images on the page, %d pictures in the folder" % (len(images), len(tickets) + len(screens)))
        failures += ["not loaded: " + i for i in broken]
        print("%d screens, %d tickets, %d images loaded" % (len(screens), len(tickets), len(images) - len(broken)))
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
