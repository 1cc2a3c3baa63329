"""The terminals and cards of a fleet run against a host the fleet did not start (--host), as two
small CSV files; the fleet writes the same two files for the population it generates, so that a run
can be repeated against another host that knows them.

terminals file, one terminal a line:   serial,terminal number,merchant number
cards file, one card a line:           card,PIN,expected
  card      its track 2 (PAN=YYMM...), or a bare PAN (expiry 2912 and the usual service data added)
  expected  approve, decline (never approved), decline:CODE (never approved; the host's code), or
            any (a small balance: approved or declined by amount)
Blank lines and lines starting with # are skipped; a first line starting with "serial" or "card" is
a header.
"""
import csv
import re

from population import SERVICE_DATA

DEFAULT_EXPIRY = "2912"
EXPECTATIONS = re.compile(r"approve|any|decline(:\d\d)?$")
# What the generated population's card kinds are expected to become at acquirer-sim.
EXPECTED_BY_KIND = {"normal": "approve", "small": "any", "blocked": "decline:62", "expired": "decline:54"}


class FileError(Exception):
    pass


def _rows(path, width, header):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            lines = [ln for ln in f if ln.strip() and not ln.lstrip().startswith("#")]
    except OSError as e:
        raise FileError("%s: %s" % (path, e.strerror))
    if lines and lines[0].strip().lower().startswith(header):
        lines = lines[1:]
    rows = []
    for number, row in enumerate(csv.reader(lines), 1):
        row = [c.strip() for c in row]
        if len(row) != width or not all(row):
            raise FileError("%s: line %d: %d fields wanted, not '%s'" % (path, number, width, ",".join(row)))
        rows.append(row)
    if not rows:
        raise FileError("%s: no entries" % path)
    return rows


def read_terminals(path):
    fleet, seen = [], set()
    for serial, terminal, merchant in _rows(path, 3, "serial"):
        if not (terminal.isdigit() and len(terminal) == 8 and merchant.isdigit() and len(merchant) <= 15):
            raise FileError("%s: terminal %s: a terminal number of 8 digits and a merchant number of at most 15"
                            % (path, terminal))
        if terminal in seen:
            raise FileError("%s: terminal %s twice" % (path, terminal))
        seen.add(terminal)
        fleet.append({"serial": serial, "terminal": terminal, "merchant": merchant})
    return fleet


def read_cards(path):
    cards = []
    for card, pin, expected in _rows(path, 3, "card"):
        track2 = card if "=" in card else card + "=" + DEFAULT_EXPIRY + SERVICE_DATA
        pan = track2.split("=", 1)[0]
        if not (pan.isdigit() and 12 <= len(pan) <= 19 and pin.isdigit() and EXPECTATIONS.match(expected)):
            raise FileError("%s: card %s: a PAN of 12 to 19 digits, a PIN of digits and an expectation "
                            "(approve, any, decline or decline:CODE)" % (path, card))
        cards.append({"pan": pan, "track2": track2, "pin": pin, "kind": expected, "expected": expected})
    return cards


def write_terminals(path, fleet):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("serial,terminal,merchant\n")
        csv.writer(f, lineterminator="\n").writerows([t["serial"], t["terminal"], t["merchant"]] for t in fleet)


def write_cards(path, cards):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("card,pin,expected\n")
        csv.writer(f, lineterminator="\n").writerows([c["track2"], c["pin"], EXPECTED_BY_KIND[c["kind"]]] for c in cards)
