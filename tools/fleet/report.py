"""report.json, report.html and the plots of a fleet run, and the plain-text summary."""
import html
import json
import os


def percentile(values, p):
    if not values:
        return None
    values = sorted(values)
    k = min(len(values) - 1, max(0, int(round(p / 100.0 * (len(values) - 1)))))
    return round(values[k], 3)


def became(fault):
    """What a fault became: a power-cut countdown fired or was not reached (or no visit came to arm
    it); a window cut short by the terminal going down; else applied for its window (or the kill)."""
    if "became" in fault:
        return "countdown " + fault["became"] if fault["kind"] == "power" else fault["became"]
    if "interrupted" in fault:
        return "interrupted (terminal went down)"
    return "killed" if fault.get("what") == "SIGKILL" else "applied"


def plots(visits, out):
    """Transactions per second and latency over time, as PNG; [] when matplotlib is missing."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return []
    done = [v for v in visits if v["latency"] is not None]
    names = []
    if done:
        # Each result counts in the second it came, swipe plus latency.
        finished = [int(v["start"] + v["latency"]) for v in done]
        counts = [0] * (max(finished) + 1)
        for second in finished:
            counts[second] += 1
        fig, ax = plt.subplots(figsize=(8, 3))
        ax.plot(range(len(counts)), counts)
        ax.set_xlabel("seconds since start")
        ax.set_ylabel("results per second")
        ax.set_title("Transactions per second")
        fig.tight_layout()
        fig.savefig(os.path.join(out, "tps.png"))
        plt.close(fig)
        fig, ax = plt.subplots(figsize=(8, 3))
        for service in sorted({v["service"] for v in done}):
            pts = [(v["start"], v["latency"]) for v in done if v["service"] == service]
            ax.scatter([p[0] for p in pts], [p[1] for p in pts], s=8, label=service)
        ax.set_xlabel("swipe, seconds since start")
        ax.set_ylabel("swipe to result, s")
        ax.set_title("Latency over time")
        ax.legend(fontsize=7)
        fig.tight_layout()
        fig.savefig(os.path.join(out, "latency.png"))
        plt.close(fig)
        names = ["tps.png", "latency.png"]
    return names


def write(fleet, result):
    """report.json, report.html and the plots of one run; returns the plain-text summary."""
    args = fleet.args
    host_note = []
    if args.host:
        host_note.append("host %s:%d, not started by the fleet: its books are its own, only the terminals' side "
                         "was reconciled" % args.host)
        if args.faults_skipped:
            host_note.append("host-side faults skipped (they are acquirer-sim's admin rules): "
                             + ", ".join(args.faults_skipped))
    data = {"parameters": {k: v for k, v in vars(args).items() if k not in ("fleet", "card_set")},
            "seed": args.seed, "host": host_note, "host_books_read": result["host_books"],
            "fault_log": fleet.faults,
            "terminals": [{"terminal": m.info["terminal"], "cpu_s": round(m.cpu_s, 2), "max_rss_kb": m.max_rss_kb,
                           "restarts": m.restarts} for m in fleet.members],
            "host_cpu_s": getattr(fleet, "host_cpu_s", None),
            "terminal_rows": {str(k): v for k, v in result["terminal_rows"].items()},
            "host_requests": result["host_requests"], "open_before_cutover": result["open_before_cutover"],
            "unexpected_terminal_stops": fleet.unplanned_deaths, "mismatches": result["mismatches"],
            "visits": fleet.visits}
    return render(data, args.out, "seed %d, %d terminals, %.0f s, %.1f/s"
                  % (args.seed, args.terminals, args.duration, args.rate))


def render(data, out, title):
    """Derives the counts, latencies and faults from the visits and the fault log of `data`, and
    writes report.json, report.html and the plots into `out`; returns the plain-text summary."""
    visits = data["visits"]
    counts = {}
    for v in visits:
        counts.setdefault(v["service"], {}).setdefault(v["outcome"], 0)
        counts[v["service"]][v["outcome"]] += 1
    latency = {}
    for service in sorted({v["service"] for v in visits}):
        values = [v["latency"] for v in visits if v["service"] == service and v["latency"] is not None]
        latency[service] = {"count": len(values), "p50": percentile(values, 50), "p95": percentile(values, 95),
                            "p99": percentile(values, 99)}
    faults = {}
    for f in data["fault_log"]:
        entry = faults.setdefault(f["kind"], {"injected": 0, "became": {}})
        entry["injected"] += 1
        entry["became"][became(f)] = entry["became"].get(became(f), 0) + 1
    fates = sorted({b for v in faults.values() for b in v["became"]})
    terminals, host_note, mismatches = data["terminals"], data["host"], data["mismatches"]
    verdict = "reconciled" if not mismatches and not data["unexpected_terminal_stops"] else "FAILED"
    data = dict(data, verdict=verdict, counts=counts, latency_s=latency, faults=faults)
    with open(os.path.join(out, "report.json"), "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, default=str, ensure_ascii=False)
    pictures = plots(visits, out)

    def table(head, rows):
        return "<table><tr>%s</tr>%s</table>" % ("".join("<th>%s</th>" % html.escape(str(h)) for h in head), "".join(
            "<tr>%s</tr>" % "".join("<td>%s</td>" % html.escape(str(c)) for c in r) for r in rows))
    outcomes = sorted({o for c in counts.values() for o in c})
    parts = ["<!DOCTYPE html><html lang='en'><head><meta charset='utf-8'><title>payterm fleet, %s</title>"
             "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin:1em 0}"
             "td,th{border:1px solid #aaa;padding:2px 8px;text-align:right}pre{white-space:pre-wrap}</style></head><body>"
             % html.escape(title),
             "<h1>payterm fleet: %s</h1>" % verdict] + ["<p>%s</p>" % html.escape(n) for n in host_note] + [
             table(["parameter", "value"], [(k, v) for k, v in data["parameters"].items()]),
             "<h2>Visits by service and outcome</h2>",
             table(["service"] + outcomes, [[s] + [counts[s].get(o, 0) for o in outcomes] for s in sorted(counts)]),
             "<h2>Swipe to result (s)</h2>",
             table(["service", "count", "p50", "p95", "p99"],
                   [(s, v["count"], v["p50"], v["p95"], v["p99"]) for s, v in latency.items()]),
             "<h2>Faults injected</h2>",
             table(["kind", "injected"] + fates,
                   [[k, v["injected"]] + [v["became"].get(b, 0) for b in fates] for k, v in sorted(faults.items())])]
    parts += ['<p><img src="%s" alt="%s"></p>' % (p, p) for p in pictures]
    parts += ["<h2>Terminals</h2>", "<p>acquirer-sim CPU: %s s</p>" % data["host_cpu_s"],
              table(["terminal", "CPU s", "peak RSS KiB", "restarts"],
                    [(t["terminal"], t["cpu_s"], t["max_rss_kb"], t["restarts"]) for t in terminals]),
              "<h2>Reconciliation: %d mismatches</h2>" % len(mismatches)]
    for mm in mismatches:
        parts.append("<pre>%s</pre>" % html.escape(json.dumps(mm, indent=1, default=str, ensure_ascii=False)))
    if data["unexpected_terminal_stops"]:
        parts.append("<h2>Terminals that stopped unasked</h2><pre>%s</pre>"
                     % html.escape(json.dumps(data["unexpected_terminal_stops"], indent=1)))
    parts.append("</body></html>")
    with open(os.path.join(out, "report.html"), "w", encoding="utf-8") as f:
        f.write("\n".join(parts))

    lines = ["", "fleet summary (%s)" % title]
    for s in sorted(counts):
        lines.append("  %-13s %s" % (s, ", ".join("%s %d" % (o, n) for o, n in sorted(counts[s].items()))))
    for s, v in latency.items():
        if v["count"]:
            lines.append("  latency %-13s p50 %.2f s  p95 %.2f s  p99 %.2f s" % (s, v["p50"], v["p95"], v["p99"]))
    lines += ["  " + n for n in host_note]
    lines.append("  faults: " + ("; ".join("%s %d (%s)" % (k, v["injected"], ", ".join(
        "%s %d" % kv for kv in sorted(v["became"].items()))) for k, v in sorted(faults.items())) or "none"))
    lines.append("  terminal rows by status: " + ", ".join("%s %s" % (k, v) for k, v in sorted(
        data["terminal_rows"].items(), key=lambda kv: str(kv[0]))))
    lines.append("  host requests: " + ", ".join("%s %d" % kv for kv in sorted(data["host_requests"].items())))
    for mm in mismatches:
        lines.append("  MISMATCH terminal %s STAN %s: %s" % (mm["terminal"], mm["stan"], mm["what"]))
    for d in data["unexpected_terminal_stops"]:
        lines.append("  STOPPED UNASKED terminal %s (exit %s): %s" % (d["terminal"], d["exit"], d["last_trace"]))
    lines.append("verdict: %s, %d mismatches; %s" % (verdict, len(mismatches), os.path.join(out, "report.html")))
    return "\n".join(lines)
