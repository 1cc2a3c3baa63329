#!/usr/bin/env python3
"""A small fleet with every fault kind on and a fixed seed, and its report as a person opens it: the
command reconciles (exit 0, verdict "reconciled", no mismatch), the plots were drawn, and headless
Chromium loads every picture of report.html and shows the verdict.

  fleet_report_test.py BUILD_DIR OUT_DIR
"""
import json
import os
import subprocess
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "lib"))
from page_check import loaded_page  # noqa: E402

PLOTS = ("tps.png", "latency.png")


def main():
    build, out = (os.path.abspath(a) for a in sys.argv[1:3])
    run = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tools", "fleet", "fleet.py"), "--build", build,
                          "--terminals", "10", "--duration", "60", "--rate", "2", "--seed", "7", "--faults", "all",
                          "--out", out], timeout=900)
    failures = []
    if run.returncode != 0:
        failures.append("the fleet did not reconcile (exit %d)" % run.returncode)
    with open(os.path.join(out, "report.json"), encoding="utf-8") as f:
        report = json.load(f)
    if report["verdict"] != "reconciled" or report["mismatches"]:
        failures.append("verdict %s with %d mismatches" % (report["verdict"], len(report["mismatches"])))
    for plot in PLOTS:
        if not os.path.exists(os.path.join(out, plot)):
            failures.append(plot + " was not drawn")
    dom, images, broken = loaded_page(out, "report.html")
    if "payterm fleet: reconciled" not in dom:
        failures.append("the page does not show the verdict")
    if len(images) < len(PLOTS):
        failures.append("%d pictures on the page" % len(images))
    failures += ["not loaded: " + i for i in broken]
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
