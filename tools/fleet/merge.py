#!/usr/bin/env python3
"""Joins the reports of fleet runs (the parts of one fleet, run with --part K/N on several machines)
into one: visits, faults, terminals and mismatches put together, counts and latencies computed
again over all of them. The verdict is reconciled only when every part reconciled.

  merge.py --out DIR RUN_DIR...
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report  # noqa: E402

LISTS = ["fault_log", "terminals", "unexpected_terminal_stops", "mismatches", "visits"]
SUMS = ["terminal_rows", "host_requests"]


def merge(reports):
    merged = {key: [] for key in LISTS}
    merged.update({key: {} for key in SUMS})
    merged.update({"parameters": {}, "host": [], "open_before_cutover": 0, "host_cpu_s": 0.0,
                   "host_books_read": all(r.get("host_books_read", True) for r in reports)})
    seen_terminals = set()
    for r in reports:
        for key in LISTS:
            merged[key] += r.get(key, [])
        for key in SUMS:
            for k, v in r.get(key, {}).items():
                merged[key][k] = merged[key].get(k, 0) + v
        for note in r.get("host", []):
            if note not in merged["host"]:
                merged["host"].append(note)
        merged["open_before_cutover"] += r.get("open_before_cutover", 0)
        merged["host_cpu_s"] = None if merged["host_cpu_s"] is None or r.get("host_cpu_s") is None \
            else merged["host_cpu_s"] + r["host_cpu_s"]
        for t in r.get("terminals", []):
            if t["terminal"] in seen_terminals:
                # Two parts drove the same terminal: their rows and books are not two shares of one fleet.
                merged["mismatches"].append({"terminal": t["terminal"], "stan": None, "trace": [], "host": None,
                                             "terminal_row": None,
                                             "what": "the terminal is in more than one of the reports merged"})
            seen_terminals.add(t["terminal"])
    return merged


def main():
    p = argparse.ArgumentParser(prog="scripts/fleet merge",
                                description="Joins the reports of fleet runs (the parts of one fleet, --part K/N) "
                                            "into one report.")
    p.add_argument("--out", required=True, help="the folder of the joined report (report.json, report.html, plots)")
    p.add_argument("runs", nargs="+", metavar="RUN_DIR", help="a fleet run's folder, holding its report.json")
    args = p.parse_args()
    reports = []
    for run in args.runs:
        try:
            with open(os.path.join(run, "report.json"), encoding="utf-8") as f:
                reports.append(json.load(f))
        except (OSError, ValueError) as e:
            p.error("%s: no readable report.json (%s)" % (run, e))
    merged = merge(reports)
    merged["parameters"] = {"runs": [os.path.abspath(r) for r in args.runs],
                            "seeds": [r.get("seed") for r in reports],
                            "parts": [r.get("parameters", {}).get("part") for r in reports]}
    merged["seed"] = None
    os.makedirs(args.out, exist_ok=True)
    summary = report.render(merged, args.out, "%d reports merged, %d terminals"
                            % (len(reports), len(merged["terminals"])))
    print(summary)
    return 0 if not merged["mismatches"] and not merged["unexpected_terminal_stops"] else 1


if __name__ == "__main__":
    sys.exit(main())
