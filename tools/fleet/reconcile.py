"""The acquirer's books against every terminal's, read read-only with SQL.

Per terminal and trace number (STAN): a row approved and finished (100) is a confirmed hold of the
same card and amount, and a confirmed hold has such a row; a reversed (110) or declined (101) row
has nothing held or charged; no row still owes a message; no hold was left open but a top-up the
terminal closed (the host releases those at its cut-over); every card's balance is its opening
balance less what was confirmed on it; every printed approval belongs to a row at 100, and every
row at 100 printed one.
"""
import glob
import os
import re
import sqlite3

import workload

FINAL = {100: "approved", 101: "declined", 110: "reversed"}
NEVER_LEFT = 1            # a row whose request never left; recovery leaves it alone
TOP_UP = "180000"


def connect(path):
    return sqlite3.connect("file:%s?mode=ro" % path, uri=True)


def database(root):
    return os.path.join(root, "mtd0", "app", "DataBase.db")


def terminal_rows(root):
    with connect(database(root)) as db:
        db.row_factory = sqlite3.Row
        return [dict(r) for r in db.execute(
            "SELECT ID, ProcessCode, PAN, Price, StanNo, RRN, ResponseCode, Status, DateTime FROM Transaction_T")]


def rows_owing(root):
    try:
        return [r for r in terminal_rows(root) if r["Status"] not in FINAL and r["Status"] != NEVER_LEFT]
    except sqlite3.Error:
        return []


def read_ledger(path):
    with connect(path) as db:
        db.row_factory = sqlite3.Row
        return {"txns": [dict(r) for r in db.execute(
                    "SELECT terminal, stan, date8, time6, pan, kind, pcode, amount, rrn, status, detail FROM txns")],
                "cards": [dict(r) for r in db.execute("SELECT pan, opening, balance, held FROM cards")]}


def masked(pan):
    """The card as every record of it can show it: the first six and last four digits."""
    return pan[:6] + "***" + pan[-4:] if len(pan) >= 10 else pan


def amount_of(text):
    digits = re.sub(r"\D", "", text or "")
    return int(digits) if digits else 0


def printed_approvals(root):
    """The trace numbers of the approvals printed: customer copies whose ticket carries no failure."""
    stans = {}
    for path in sorted(glob.glob(os.path.join(root, "printer", "*.txt"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        stan = workload.ticket_stan(text)
        if workload.is_approval(text) and stan is not None:
            stans.setdefault(stan, []).append(os.path.basename(path))
    return stans


TRACE_CONTEXT = 3         # trace lines shown before and after each line that names a mismatch's STAN
TRACE_LIMIT = 60          # lines at most per mismatch (the last ones kept)


def trace_lines(root, stan):
    """The terminal's trace around its row: every line naming the STAN with a few lines either side
    (what the terminal did just before and after), the rotated trace first; "..." marks a gap."""
    pattern = "%06d" % stan
    lines = []
    for name in ("trace.log.1", "trace.log"):
        try:
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                lines += [ln.rstrip("\n") for ln in f]
        except OSError:
            pass
    shown = sorted({j for i, ln in enumerate(lines) if pattern in ln
                    for j in range(max(0, i - TRACE_CONTEXT), min(len(lines), i + TRACE_CONTEXT + 1))})
    out, last = [], None
    for j in shown:
        if last is not None and j != last + 1:
            out.append("...")
        out.append(lines[j])
        last = j
    return out[-TRACE_LIMIT:]


def reconcile(members, ledger_before, ledger_after, cards):
    """Every terminal's rows and tickets, and the acquirer's books against them; with no ledger (a
    host the fleet did not start keeps its own books) the terminal side only."""
    host_books = ledger_after is not None
    if not host_books:
        ledger_before = ledger_after = {"txns": [], "cards": []}
    mismatches = []
    held_open = {}
    for t in ledger_before["txns"]:
        if t["status"] == "open":
            held_open.setdefault((t["terminal"], int(t["stan"])), []).append(t)
    by_key = {}
    for t in ledger_after["txns"]:
        by_key.setdefault((t["terminal"], int(t["stan"])), []).append(t)
    never_approved = {masked(c["pan"]): c["expected"] for c in cards if c["expected"].startswith("decline")}
    rows_seen = {"total": 0}
    for m in members:
        tno = m.info["terminal"]

        def mismatch(stan, what, row, host):
            mismatches.append({"terminal": tno, "stan": stan, "what": what, "terminal_row": row, "host": host,
                               "trace": trace_lines(m.root, stan) if stan is not None else []})
        try:
            rows = terminal_rows(m.root)
        except sqlite3.Error as e:
            mismatch(None, "the terminal's database cannot be read: %s" % e, None, None)
            continue
        printed = printed_approvals(m.root)
        stans_here = set()
        for r in rows:
            rows_seen["total"] += 1
            rows_seen[r["Status"]] = rows_seen.get(r["Status"], 0) + 1
            stan = amount_of(r["StanNo"])
            stans_here.add(stan)
            host = by_key.get((tno, stan), [])
            confirmed = [h for h in host if h["status"] == "confirmed"]
            status = r["Status"]
            if status == 100 and masked(r["PAN"] or "") in never_approved:
                mismatch(stan, "approved row for a card expected to be declined (%s)" % never_approved[masked(r["PAN"])],
                         r, host)
            if status == 100:
                if host_books and len(confirmed) != 1:
                    mismatch(stan, "approved row without exactly one confirmed hold", r, host)
                elif host_books and (masked(confirmed[0]["pan"]) != masked(r["PAN"])
                                     or confirmed[0]["amount"] != amount_of(r["Price"])):
                    mismatch(stan, "approved row and its hold differ in card or amount", r, host)
                if stan not in printed:
                    mismatch(stan, "approved row printed no approval", r, host)
            elif status in (101, 110, NEVER_LEFT):
                if confirmed or any(h["status"] == "open" for h in host):
                    mismatch(stan, "%s row has money held or charged at the host" % FINAL.get(status, "unsent"), r, host)
                for h in held_open.get((tno, stan), []):
                    if h["pcode"] != TOP_UP or status != 110:
                        mismatch(stan, "a hold was left open for a %s row" % FINAL.get(status, "unsent"), r, [h])
            else:
                mismatch(stan, "row still owes a message (status %d)" % status, r, host)
        for stan in printed:
            if not any(amount_of(r["StanNo"]) == stan and r["Status"] == 100 for r in rows):
                mismatch(stan, "approval printed for a row not at 100 (%s)" % ", ".join(printed[stan]),
                         [r for r in rows if amount_of(r["StanNo"]) == stan], by_key.get((tno, stan), []))
        for (term, stan), host in by_key.items():
            if term != tno or stan in stans_here:
                continue
            if any(h["status"] in ("confirmed", "open") for h in host):
                mismatch(stan, "the host holds or charged money the terminal has no row for", None, host)
        for (term, stan), host in held_open.items():
            if term == tno and stan not in stans_here:
                mismatch(stan, "a hold was left open with no row at the terminal", None, host)
    # The cards: the host's balance against its own confirmations and against the terminals' rows.
    confirmed_sum = {}
    for t in ledger_after["txns"]:
        if t["status"] == "confirmed":
            confirmed_sum[t["pan"]] = confirmed_sum.get(t["pan"], 0) + t["amount"]
    approved_sum = {}
    for m in members:
        try:
            for r in terminal_rows(m.root):
                if r["Status"] == 100:
                    approved_sum[masked(r["PAN"])] = approved_sum.get(masked(r["PAN"]), 0) + amount_of(r["Price"])
        except sqlite3.Error:
            pass
    for c in ledger_after["cards"]:
        charged = c["opening"] - c["balance"]
        if charged != confirmed_sum.get(c["pan"], 0) or c["held"] != 0 or charged != approved_sum.get(masked(c["pan"]), 0):
            mismatches.append({"terminal": "", "stan": None, "what": "card balance does not reconcile",
                               "terminal_row": {"approved_at_terminals": approved_sum.get(masked(c["pan"]), 0)},
                               "host": {"card": masked(c["pan"]), "opening": c["opening"], "balance": c["balance"],
                                        "held": c["held"], "confirmed": confirmed_sum.get(c["pan"], 0)},
                               "trace": []})
    host_status = {}
    for t in ledger_after["txns"]:
        host_status[t["status"]] = host_status.get(t["status"], 0) + 1
    return {"mismatches": mismatches, "terminal_rows": rows_seen, "host_requests": host_status, "host_books": host_books,
            "open_before_cutover": sum(len(v) for v in held_open.values())}
