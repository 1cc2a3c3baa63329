#!/usr/bin/env python3
"""The guided tour: a fresh terminal brought into service and used, as a person would, through the
control socket, against a real acquirer-sim.

It starts acquirer-sim and payterm on a fresh terminal root, walks the steps below with a progress
line each, and leaves one folder with a screenshot per step, every printed ticket, the acquirer's
ledger report and an index.html that shows them in order. A step that does not reach its screen
stops the tour with the step's name and the screen's text (exit status 1).

After the tour the terminal is started again at normal speed, in service, for a person to try by
hand (Ctrl-C stops it and removes the root unless --keep); --exit stops everything instead.
Only the Python standard library is used.
"""
import argparse
import html
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "lib"))
from payterm_drive import (IDLE_PATTERN, SOURCE_DIR, SUPPORT_PASSWORD, AcquirerSim,  # noqa: E402
                           DriveFailure as TourFailure, Terminal, literal, load_messages, set_ini_key)

# The demo terminal of the simulator's sample configuration and its demo card.
TERMINAL_NUMBER = "12345678"
MERCHANT_NUMBER = "123456789012345"
MERCHANT_PASSWORD = "30716"
DEMO_TRACK2 = "6037991234567893=29121010000012300000"
DEMO_PIN = "1234"
PURCHASE_AMOUNT = "120000"
LOST_AMOUNT = "70000"            # the simulator is told to leave this purchase unanswered
BILL_ID, BILL_PAYMENT_ID, BILL_AMOUNT = "912345610", "12530260", "125000"
BALANCE_AFTER = "4880000"        # the demo card's 5,000,000 less the purchase
MASKED = r"\*{%d}"               # a password or PIN as the screen shows it
SCENE_DATE = "20260615"          # the terminal's date during the tour
CLOCK_MARGIN_S = 0.03            # a sleep may end a little before the machine's second begins

TOUR_TIME_SCALE = 10             # waits and time-outs 10 times faster during the tour (an input
                                 # still waits 3 s for its next key)
STEP_WAIT_MS = 20000
LANGUAGES = {"fa": 0, "en": 1}   # setting.ini Language
PERSIAN_DIGITS = str.maketrans("0123456789", "۰۱۲۳۴۵۶۷۸۹")
PARTS = ["service", "purchase", "balance", "bill", "lost", "report"]   # the tour's parts, in order


class Tour:
    def __init__(self, args):
        self.args = args
        self.language = LANGUAGES[args.lang]
        self.msg = load_messages(self.language)
        self.out = args.out
        self.steps = []        # (name, caption, screenshot, [tickets])
        self.tickets_seen = 0
        self.scene_minute = 0

    # ---- one step: what a person does, the screen it must reach, its picture
    def read(self, text):
        """A text with digits as a person reads it on this terminal's screen (Persian digits in
        Persian)."""
        return text.translate(PERSIAN_DIGITS) if self.language == LANGUAGES["fa"] else text

    @staticmethod
    def group(digits):
        return "{:,}".format(int(digits))

    def read_amount(self, digits):
        return literal(self.read(self.group(digits)))

    def fail(self, name, what):
        raise TourFailure("step '%s': %s; the screen shows:\n%s" % (name, what, self.term.screen_text()))

    def step(self, name, caption, pattern, keys=None, typed=None, shows=None, expect=(), before_typing=None):
        """Waits for the screen (a UI message number or a regular expression), types `typed` and
        waits until it shows (`shows`, a regular expression; by default the digits as they are
        read), checks that the `expect` texts are on the screen as a person reads them, takes the
        picture, then presses the keys. Prints one progress line."""
        regex = literal(self.msg[pattern]) if isinstance(pattern, int) else pattern
        print("  [%2d] %s" % (len(self.steps) + 1, caption), flush=True)
        if self.term.wait(regex, STEP_WAIT_MS) is None:
            self.fail(name, "did not reach its screen (waiting for %s)" % regex)
        if before_typing:
            before_typing()
        if typed:
            self.term.type(typed)
            shown = shows or literal(self.read(typed))
            if self.term.wait(shown, STEP_WAIT_MS) is None:
                self.fail(name, "what was typed does not show (waiting for %s)" % shown)
        if expect:
            screen = self.term.screen_text()
            for text in expect:
                if self.read(text) not in screen:
                    self.fail(name, "'%s' is not on the screen" % self.read(text))
        picture = "%02d-%s.png" % (len(self.steps) + 1, name)
        path = os.path.join(self.out, picture)
        answer = self.term.command("snapshot " + path)
        if not os.path.exists(path):
            self.fail(name, "no snapshot: %s" % answer)
        self.steps.append([name, caption, picture, []])
        for k in keys or []:
            if k.isdigit():
                self.term.type(k)
            else:
                self.term.press(k)

    def collect_tickets(self):
        """Copies the tickets printed since the last call and files them under the last step."""
        tickets = self.term.tickets()
        for t in tickets[self.tickets_seen:]:
            png = t["png"]
            name = os.path.basename(png)
            shutil.copy(os.path.join(self.term.root, png), os.path.join(self.out, "tickets", name))
            with open(os.path.join(self.out, "tickets", name[:-4] + ".txt"), "w", encoding="utf-8") as f:
                f.write(t.get("text", ""))
            self.steps[-1][3].append("tickets/" + name)
        self.tickets_seen = len(tickets)

    def wait_tickets(self, count):
        """Waits until `count` more tickets have come out."""
        deadline = time.monotonic() + STEP_WAIT_MS / 1000
        while True:
            tickets = self.term.tickets()
            if len(tickets) >= self.tickets_seen + count:
                break
            if time.monotonic() > deadline:
                raise TourFailure("step '%s': %d ticket(s) expected, %d printed; the screen shows:\n%s"
                                  % (self.steps[-1][0], count, len(tickets) - self.tickets_seen, self.term.screen_text()))
            time.sleep(0.1)
        self.collect_tickets()

    def wait_traced(self, name, text, ms=30000):
        deadline = time.monotonic() + ms / 1000
        while text not in self.term.trace():
            if time.monotonic() > deadline:
                raise TourFailure("step '%s': the terminal did not get as far as '%s'; the screen shows:\n%s"
                                  % (name, text, self.term.screen_text()))
            time.sleep(0.1)

    def scene(self, title):
        """A new part of the tour, with its own minute on the terminal clock."""
        self.scene_minute += 5
        self.set_clock()
        print(title, flush=True)

    def set_clock(self):
        """Sets the terminal clock to the scene's minute, second 0, just after a second of the
        machine's clock began (the terminal keeps whole seconds): the request that follows at once
        carries that time, so that its screens and receipts are the same at every run."""
        time.sleep(1 - time.time() % 1 + CLOCK_MARGIN_S)
        self.term.command("clock %s%02d%02d00" % (SCENE_DATE, 10 + self.scene_minute // 60, self.scene_minute % 60))

    def back_to_idle(self, name):
        for _ in range(4):
            if self.term.wait(IDLE_PATTERN, 3000):
                return
            self.term.press("CANCEL")
        raise TourFailure("step '%s': the idle screen did not come back; the screen shows:\n%s"
                          % (name, self.term.screen_text()))

    # ---- the tour
    def bring_into_service(self):
        self.scene("Bringing the terminal into service (support menu, configuration, logon)")
        self.step("idle", "The idle screen of a fresh terminal; F1 opens the main menu", IDLE_PATTERN, ["F1"])
        self.step("main-menu", "The main menu; 3 is the support menu", 41, ["3"])
        self.step("support-password", "The support password (%s)" % SUPPORT_PASSWORD, 124, ["ENTER"],
                  typed=SUPPORT_PASSWORD, shows=MASKED % len(SUPPORT_PASSWORD))
        self.step("support-menu", "The support menu; 3 is the configuration", 87, ["3"])
        self.step("configuration", "The configuration list; 1 is the full configuration", 344, ["1"])
        self.step("terminal-number", "The terminal number: %s" % TERMINAL_NUMBER, 347, ["ENTER"], typed=TERMINAL_NUMBER)
        self.step("merchant-number", "The merchant number: %s" % MERCHANT_NUMBER, 348, ["ENTER"], typed=MERCHANT_NUMBER)
        self.step("host-address", "The host's address stays 127.0.0.1", 175, ["ENTER"])
        self.step("host-port", "The host's port: the simulator's, %d" % self.sim.port, 176,
                  ["BACKSPACE"] * 5 + [str(self.sim.port), "ENTER"])
        self.wait_traced("host-port", "supportTELMTotalConfiguration: TerminalNo[%s]" % TERMINAL_NUMBER)
        time.sleep(0.4)   # the notice ends at the next key: let it go first
        self.step("support-menu-again", "Back in the support menu; 3 again", 41, ["3"])
        self.step("initial-configuration", "4 is the initial configuration: default keys, link, logon", 346, ["4"])
        self.wait_traced("initial-configuration", "ConfigurationInitial: link[1]")
        self.wait_tickets(1)
        self.back_to_idle("initial-configuration")

    def customer(self, name, title, service_key, inputs, result):
        """A swipe of the demo card, a service, its inputs (message number, caption, keys), the PIN
        and the result screen; Enter prints the customer copy."""
        self.scene(title)
        self.term.command("swipe " + DEMO_TRACK2)
        self.step(name + "-services", "The demo card is swiped: the services; %s" % service_key, 36, [service_key])
        for i, (pattern, caption, typed, shows) in enumerate(inputs):
            self.step("%s-input%d" % (name, i + 1), caption, pattern, ["ENTER"], typed=typed, shows=shows)
        # The request leaves at the PIN's Enter: the clock is set just before the PIN is typed.
        self.step(name + "-pin", "The card's PIN (%s)" % DEMO_PIN, 52, ["ENTER"], typed=DEMO_PIN,
                  shows=MASKED % len(DEMO_PIN), before_typing=self.set_clock)
        if result:
            caption, expect = result
            self.step(name + "-result", caption, 33, ["ENTER"], expect=[self.msg[33] + ": " + TERMINAL_NUMBER] + expect)

    def purchase(self):
        self.customer("purchase", "A purchase of 120,000 rials with the demo card", "1",
                      [(4, "The amount: 120,000", PURCHASE_AMOUNT, self.read_amount(PURCHASE_AMOUNT))],
                      ("Approved; Enter prints the customer copy, the merchant copy follows",
                       [self.group(PURCHASE_AMOUNT)]))
        self.wait_tickets(2)
        self.back_to_idle("purchase-result")
        self.step("purchase-idle", "Back at the idle screen; the advice has confirmed the purchase", IDLE_PATTERN)

    def balance(self):
        self.customer("balance", "A balance inquiry", "5", [], ("The balance; Enter prints it", [self.group(BALANCE_AFTER)]))
        self.wait_tickets(1)
        self.back_to_idle("balance-result")

    def bill(self):
        self.customer("bill", "A water bill of 125,000 rials", "6",
                      [(72, "The bill identifier: %s" % BILL_ID, BILL_ID, None),
                       (73, "The payment identifier: %s" % BILL_PAYMENT_ID, BILL_PAYMENT_ID, None)],
                      ("Paid; Enter prints the receipt", [self.group(BILL_AMOUNT)]))
        self.wait_tickets(1)
        self.back_to_idle("bill-result")

    def lost_answer(self):
        self.sim.admin("fault tour-no-answer amount=%s mti=0200 action=noanswer" % LOST_AMOUNT)
        self.customer("lost", "A purchase the host does not answer", "1",
                      [(4, "The amount: %s (the host is told not to answer it)" % self.group(LOST_AMOUNT), LOST_AMOUNT,
                        self.read_amount(LOST_AMOUNT))],
                      None)
        # The screen in between lasts a moment; the reversal's notice is what stays.
        self.wait_traced("lost-pin", "customerMenu::result[-")
        self.wait_tickets(1)
        self.step("lost-reversed", "No answer: the terminal reversed the purchase at once and printed a notice",
                  IDLE_PATTERN)
        self.sim.admin("remove tour-no-answer")

    def summary_report(self):
        self.scene("The day's summary report (merchant menu)")
        self.term.press("F1")
        self.step("report-main-menu", "F1: the main menu; 1 is the merchant menu", 41, ["1"])
        self.step("merchant-password", "The merchant password (%s)" % MERCHANT_PASSWORD, 58, ["ENTER"],
                  typed=MERCHANT_PASSWORD, shows=MASKED % len(MERCHANT_PASSWORD))
        self.step("merchant-menu", "The merchant menu; 3 is the reports", 95, ["3"])
        self.step("reports", "The reports; 4 is the daily report", 108, ["4"])
        self.step("daily-report", "The daily report; 2 is the summary", 117, ["2"])
        self.wait_tickets(1)
        self.back_to_idle("daily-report")

    # ---- the folder
    def write_index(self):
        lang = self.args.lang
        parts = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
                 "<title>payterm tour (%s)</title>" % lang,
                 "<style>body{font-family:sans-serif;margin:2em}section{display:inline-block;vertical-align:top;"
                 "margin:0 2em 2em 0;max-width:760px}h2{font-size:1em;max-width:520px}"
                 "img.screen{width:320px;height:240px;border:1px solid #888}img.ticket{width:192px;"
                 "border:1px solid #888;margin-left:1em}</style></head><body>",
                 "<h1>payterm: the guided tour (%s)</h1>" % ("Persian" if lang == "fa" else "English"),
                 '<p>The acquirer\'s ledger at the end: <a href="ledger.txt">ledger.txt</a></p>']
        for i, (name, caption, picture, tickets) in enumerate(self.steps):
            parts.append('<section id="%s"><h2>%d. %s</h2>' % (html.escape(name), i + 1, html.escape(caption)))
            parts.append('<img class="screen" src="%s" alt="%s">' % (html.escape(picture), html.escape(caption)))
            for t in tickets:
                parts.append('<a href="%s"><img class="ticket" src="%s" alt="ticket %s"></a>'
                             % (html.escape(t), html.escape(t), html.escape(os.path.basename(t))))
            parts.append("</section>")
        parts.append("</body></html>")
        with open(os.path.join(self.out, "index.html"), "w", encoding="utf-8") as f:
            f.write("\n".join(parts) + "\n")

    def run(self, build):
        root = self.args.root
        ini_dir = os.path.join(root, "mtd0", "res")
        os.makedirs(ini_dir, exist_ok=True)
        # The factory settings, in the tour's language, seeded before the first start.
        ini = os.path.join(ini_dir, "setting.ini")
        shutil.copy(os.path.join(SOURCE_DIR, "res", "setting.ini"), ini)
        set_ini_key(ini, "MISC", "Language", str(self.language))
        # The emulated device, its clock already at the tour's first minute for the first idle screen.
        device = os.path.join(root, "device.ini")
        shutil.copy(os.path.join(SOURCE_DIR, "res", "device.ini"), device)
        first = time.mktime(time.strptime(SCENE_DATE + "1005", "%Y%m%d%H%M"))
        set_ini_key(device, "CLOCK", "OffsetSeconds", str(int(first - time.time())))
        self.sim = AcquirerSim(os.path.join(build, "sim", "acquirer", "acquirer-sim"),
                               os.path.join(self.out, "acquirer-ledger.db"), os.path.join(self.out, "acquirer.log"))
        self.term = Terminal(os.path.join(build, "src", "payterm"), root, os.path.join(self.out, "terminal.log"),
                             snapshots=self.out)
        self.term.start(TOUR_TIME_SCALE)
        started = time.monotonic()
        parts = [("service", self.bring_into_service), ("purchase", self.purchase), ("balance", self.balance),
                 ("bill", self.bill), ("lost", self.lost_answer), ("report", self.summary_report)]
        try:
            for name, part in parts:
                part()
                if name == self.args.through:
                    break
        finally:
            self.collect_tickets() if self.steps else None
            with open(os.path.join(self.out, "ledger.txt"), "w", encoding="utf-8") as f:
                f.write(self.sim.ledger_report())
            self.write_index()
        print("tour done in %.0f s: %d steps, %d tickets" % (time.monotonic() - started, len(self.steps),
                                                            self.tickets_seen), flush=True)


def main():
    p = argparse.ArgumentParser(description="The guided tour of payterm against acquirer-sim.")
    p.add_argument("--build", required=True, help="the build folder (payterm, acquirer-sim)")
    p.add_argument("--out", required=True, help="the folder for pictures, tickets and index.html (emptied)")
    p.add_argument("--root", help="the terminal root (must not exist or be empty; default a new temporary one)")
    p.add_argument("--lang", choices=sorted(LANGUAGES), default="fa")
    p.add_argument("--through", choices=PARTS, default=PARTS[-1], help="stop after this part of the tour")
    p.add_argument("--keep", action="store_true", help="keep the terminal root at the end")
    p.add_argument("--exit", action="store_true", help="stop the terminal and the simulator after the tour")
    args = p.parse_args()

    args.out = os.path.abspath(args.out)
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(os.path.join(args.out, "tickets"))
    if args.root:
        args.root = os.path.abspath(args.root)
        if os.path.exists(args.root) and os.listdir(args.root):
            sys.exit("tour: the terminal root %s is not empty; the tour needs a fresh one" % args.root)
    else:
        args.root = tempfile.mkdtemp(prefix="payterm-tour-")
    build = os.path.abspath(args.build)

    tour = Tour(args)
    status = 0
    try:
        print("tour (%s): terminal root %s" % (args.lang, args.root), flush=True)
        tour.run(build)
        print("pictures, tickets and the ledger: %s/index.html" % args.out, flush=True)
        if not args.exit:
            # The same root at normal speed, for a person.
            tour.term.stop()
            tour.term.start(1)
            tour.term.wait(IDLE_PATTERN, 60000)
            print("\nThe terminal is in service (root %s, host port %d). Try it by hand:" % (args.root, tour.sim.port))
            print("  %s/tools/paytool ctl --root %s swipe %s" % (build, args.root, DEMO_TRACK2))
            print("  %s/tools/paytool ctl --root %s screen" % (build, args.root))
            print("Ctrl-C stops it.", flush=True)
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
            try:
                tour.term.proc.wait()
            except KeyboardInterrupt:
                pass
    except TourFailure as e:
        print("tour FAILED: %s" % e, file=sys.stderr, flush=True)
        print("the terminal's trace: %s/trace.log" % args.root, file=sys.stderr)
        args.keep = True
        status = 1
    finally:
        if getattr(tour, "term", None):
            tour.term.stop()
        if getattr(tour, "sim", None):
            tour.sim.stop()
        if args.keep:
            print("terminal root kept: %s" % args.root)
        else:
            shutil.rmtree(args.root, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
