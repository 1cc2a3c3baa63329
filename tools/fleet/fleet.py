#!/usr/bin/env python3
"""The fleet: many real payterm terminals against one acquirer-sim, customers at a target rate,
faults while they work, and at the end every terminal's books reconciled with the acquirer's.

One asyncio loop drives every terminal through its control socket (no thread per terminal). The
seed decides the population, the customers' services, cards and amounts, and the faults.
"""
import argparse
import asyncio
import os
import random
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "lib"))
sys.path.insert(0, HERE)
from payterm_drive import (IDLE_PATTERN, SOURCE_DIR, SUPPORT_PASSWORD, AcquirerSim, AsyncControl,  # noqa: E402
                           DriveFailure, Terminal, literal, load_messages, set_ini_key)
import faults as fault_kinds  # noqa: E402
import fleet_files  # noqa: E402
import population  # noqa: E402
import reconcile  # noqa: E402
import report  # noqa: E402
import workload  # noqa: E402

ENGLISH = 1
STEP_WAIT_MS = 20000
RESULT_WAIT_S = 120
PROGRESS_EVERY_S = 1.0     # the progress lines a second, at most, when stdout is not a terminal
SETTINGS = [("MISC", "Language", "1"), ("RECEIT", "SupervisorCustomerReceit", "0"),
            ("RECEIT", "SupportMerchantReceit", "1"), ("RECEIT", "SupportMerchantAutoPrint", "1")] + \
           [("MenuControl", k, "1") for k in ("SupportPurchase", "SupportPurchaseId", "SupportBalance",
                                               "SupportTopupCharge", "SupportBillPayment", "SupportVoucherCharge")]


class Member:
    """One terminal of the fleet: its process, root and control socket, and what it is doing."""

    def __init__(self, index, info, root, program, time_scale, host_address):
        self.index, self.info, self.root, self.time_scale = index, info, root, time_scale
        self.host_address = host_address
        self.term = Terminal(program, root, os.path.join(root, "..", "terminal-%03d.log" % index))
        self.ctl = AsyncControl(root)
        self.busy = False
        self.expected_down = False    # cut on purpose; the watcher brings it back
        self.restarts = 0
        self.countdowns = []          # power-cut countdowns its next visits arm: (value, n, fault record)
        self.cpu_s = 0.0              # CPU of its earlier processes
        self.max_rss_kb = 0

    def prepare(self):
        os.makedirs(os.path.join(self.root, "mtd0", "res"))
        ini = os.path.join(self.root, "mtd0", "res", "setting.ini")
        shutil.copy(os.path.join(SOURCE_DIR, "res", "setting.ini"), ini)
        for section, key, value in SETTINGS + [("GPRS", "GprsIp", self.host_address)]:
            set_ini_key(ini, section, key, value)
        device = os.path.join(self.root, "device.ini")
        shutil.copy(os.path.join(SOURCE_DIR, "res", "device.ini"), device)
        set_ini_key(device, "DEVICE", "SerialNo", self.info["serial"])

    def sample_usage(self):
        """CPU seconds and peak memory of the running process, from /proc."""
        if not self.term.running():
            return
        try:
            with open("/proc/%d/stat" % self.term.proc.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            self._cpu_now = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
            with open("/proc/%d/status" % self.term.proc.pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        self.max_rss_kb = max(self.max_rss_kb, int(line.split()[1]))
        except OSError:
            pass

    def forget_process(self):
        self.cpu_s += getattr(self, "_cpu_now", 0.0)
        self._cpu_now = 0.0

    async def start(self):
        self.forget_process()
        self.term.start(self.time_scale, wait_socket=False)
        deadline = time.monotonic() + 20
        while not self.term.socket_ready():
            if not self.term.running() or time.monotonic() > deadline:
                raise DriveFailure("terminal %s did not start" % self.info["terminal"])
            await asyncio.sleep(0.05)
        for _ in range(3):   # a start-up that restarts once ends the first wait early
            if await self.ctl.wait(IDLE_PATTERN, STEP_WAIT_MS):
                return
        raise DriveFailure("terminal %s: no idle screen: %s" % (self.info["terminal"], await self.ctl.screen_text()))

    def trace(self):
        return self.term.trace()

    async def traced(self, text, seconds):
        deadline = time.monotonic() + seconds
        while text not in self.trace():
            if time.monotonic() > deadline:
                return False
            await asyncio.sleep(0.1)
        return True

    async def bring_into_service(self, msg, host_port):
        """Support menu, configuration, logon with its own keys: as support staff do."""
        ctl, t = self.ctl, self.info
        steps = [(IDLE_PATTERN, ["F1"]), (literal(msg[41]), ["3"]), (literal(msg[124]), list(SUPPORT_PASSWORD) + ["ENTER"]),
                 (literal(msg[87]), ["3"]), (literal(msg[344]), ["1"]),
                 (literal(msg[347]), list(t["terminal"]) + ["ENTER"]), (literal(msg[348]), list(t["merchant"]) + ["ENTER"]),
                 (literal(msg[175]), ["ENTER"]), (literal(msg[176]), ["BACKSPACE"] * 5 + list(str(host_port)) + ["ENTER"])]
        for pattern, keys in steps:
            if await ctl.wait(pattern, STEP_WAIT_MS) is None:
                raise DriveFailure("terminal %s: waiting for %s, the screen shows:\n%s"
                                   % (t["terminal"], pattern, await ctl.screen_text()))
            for k in keys:
                await ctl.press(k)
        if not await self.traced("supportTELMTotalConfiguration: TerminalNo[%s]" % t["terminal"], 20):
            raise DriveFailure("terminal %s: the configuration was not taken" % t["terminal"])
        await asyncio.sleep(0.4)   # the notice ends at the next key: let it go first
        for pattern, keys in [(literal(msg[41]), ["3"]), (literal(msg[346]), ["4"])]:
            if await ctl.wait(pattern, STEP_WAIT_MS) is None:
                raise DriveFailure("terminal %s: waiting for %s" % (t["terminal"], pattern))
            for k in keys:
                await ctl.press(k)
        if not await self.traced("ConfigurationInitial: link[1] logon[0] checkForceLogon[0]", 60):
            raise DriveFailure("terminal %s: no logon; the screen shows:\n%s" % (t["terminal"], await ctl.screen_text()))
        await workload.back_to_idle(ctl)


class Fleet:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.out = args.out
        self.started = time.monotonic()
        self.visits = []          # one dict per customer or staff visit
        self.faults = []          # one dict per fault injected
        self.unplanned_deaths = []
        self.running = True
        self.last_progress = float("-inf")

    def progress(self, text, end=False):
        """A progress line: on a terminal rewritten in place; into a file or pipe (a CI log) at most
        one a second, and always the lines that end a stage."""
        now = time.monotonic()
        line = "[%5.0fs] %s" % (now - self.started, text)
        if sys.stdout.isatty() and not end:
            sys.stdout.write("\r" + line[:150].ljust(150))
        elif end or now - self.last_progress >= PROGRESS_EVERY_S:
            sys.stdout.write(line + "\n")
            self.last_progress = now
        sys.stdout.flush()

    # ---- set-up
    def start_host(self):
        """acquirer-sim with a population drawn from the seed, or, with --host, the host named and the
        terminals and cards of the files given."""
        self.sim = None
        if self.args.host:
            fleet, self.cards = self.args.fleet, self.args.card_set
            self.host_address, self.host_port = self.args.host
        else:
            merchants, fleet, self.cards = population.make_population(self.rng, self.args.terminals, self.args.cards)
            for c in self.cards:
                c["expected"] = fleet_files.EXPECTED_BY_KIND[c["kind"]]
            # The same terminals and cards for a run against another host that knows them.
            fleet_files.write_terminals(os.path.join(self.out, "terminals.csv"), fleet)
            fleet_files.write_cards(os.path.join(self.out, "cards.csv"), self.cards)
            config = os.path.join(self.out, "acquirer.ini")
            with open(config, "w", encoding="utf-8") as f:
                f.write(population.sim_config(merchants, fleet, self.cards, population.sample_tms_profiles(
                    os.path.join(SOURCE_DIR, "sim", "acquirer", "sample.ini"))))
            self.sim_program = os.path.join(self.args.build, "sim", "acquirer", "acquirer-sim")
            self.ledger = os.path.join(self.out, "acquirer-ledger.db")
            self.sim = AcquirerSim(self.sim_program, self.ledger, os.path.join(self.out, "acquirer.log"), config)
            self.host_address, self.host_port = "127.0.0.1", self.sim.port
        if self.args.part:
            # The K-th of N shares: every Nth terminal from the Kth, the same population in every part,
            # and this part's own customers and faults.
            k, n = self.args.part
            fleet = fleet[k - 1::n]
            self.rng = random.Random("%d part %d/%d" % (self.args.seed, k, n))
        program = os.path.join(self.args.build, "src", "payterm")
        os.makedirs(os.path.join(self.out, "terminals"))
        self.members = [Member(i, t, os.path.join(self.out, "terminals", t["terminal"]), program, self.args.time_scale,
                               self.host_address)
                        for i, t in enumerate(fleet)]

    async def bring_up(self):
        msg = load_messages(ENGLISH)
        done = 0
        gate = asyncio.Semaphore(self.args.parallel)

        async def one(m):
            nonlocal done
            async with gate:
                m.prepare()
                await m.start()
                await m.bring_into_service(msg, self.host_port)
                done += 1
                self.progress("in service: %d/%d terminals" % (done, len(self.members)))
        await asyncio.gather(*(one(m) for m in self.members))
        self.progress("in service: %d terminals" % done, end=True)

    # ---- the workload
    async def customer(self, m, name, amount, steps, card):
        m.busy = True
        began = time.monotonic() - self.started
        armed = await fault_kinds.arm_countdown(m)
        failed = None
        try:
            outcome, latency, screen = await workload.visit(m.ctl, m.root, m.info["terminal"], card, steps, STEP_WAIT_MS,
                                                            RESULT_WAIT_S)
        except (OSError, DriveFailure, asyncio.TimeoutError, ValueError) as e:
            failed = e
        finally:
            fired = await fault_kinds.countdown_ended(m, armed)
            m.busy = False
        if failed is not None:
            # A terminal that cut its own power may not have been reaped yet when its socket went.
            outcome = "power cut" if fired or not m.term.running() else "driver error"
            latency, screen = None, str(failed)
        self.visits.append({"terminal": m.info["terminal"], "service": name, "card": population.masked(card["pan"]),
                            "card_kind": card["kind"], "amount": amount, "start": round(began, 3),
                            "outcome": outcome, "latency": latency,
                            "screen": screen if outcome not in ("approved", "declined") else ""})

    async def staff_report(self, m):
        """The merchant's daily summary report."""
        m.busy = True
        began = time.monotonic() - self.started
        outcome = "printed"
        try:
            await m.ctl.press("F1")
            for pattern, keys in [(literal(self.msg[41]), ["1"]), (literal(self.msg[58]), list("30716") + ["ENTER"]),
                                  (literal(self.msg[95]), ["3"]), (literal(self.msg[108]), ["4"]),
                                  (literal(self.msg[117]), ["2"])]:
                if await m.ctl.wait(pattern, STEP_WAIT_MS) is None:
                    outcome = "no screen"
                    break
                for k in keys:
                    await m.ctl.press(k)
            await workload.back_to_idle(m.ctl)
        except (OSError, DriveFailure, asyncio.TimeoutError, ValueError):
            outcome = "power cut" if not m.term.running() else "driver error"
        finally:
            m.busy = False
        self.visits.append({"terminal": m.info["terminal"], "service": "daily report", "card": "", "card_kind": "",
                            "amount": 0, "start": round(began, 3), "outcome": outcome, "latency": None, "screen": ""})

    async def dispatch(self, until):
        tasks = set()
        while time.monotonic() < until:
            await asyncio.sleep(self.rng.expovariate(self.args.rate))
            free = [m for m in self.members if not m.busy and m.term.running() and not m.expected_down]
            if self.rng.random() < self.args.staff_share:
                kind = "staff"
            else:
                kind = "customer"
                name, amount, steps = workload.draw_service(self.rng)
                card = self.rng.choice(self.cards)
            if not free:
                self.visits.append({"terminal": "", "service": name if kind == "customer" else "daily report",
                                    "card": "", "card_kind": "", "amount": 0,
                                    "start": round(time.monotonic() - self.started, 3), "outcome": "no free terminal",
                                    "latency": None, "screen": ""})
                continue
            m = self.rng.choice(free)
            m.busy = True
            task = asyncio.ensure_future(self.staff_report(m) if kind == "staff" else self.customer(m, name, amount, steps, card))
            tasks.add(task)
            task.add_done_callback(tasks.discard)
            done = sum(1 for v in self.visits if v["latency"] is not None)
            self.progress("visits %d (%d with a result), busy %d, down %d, faults %d"
                          % (len(self.visits), done, sum(m.busy for m in self.members),
                             sum(not m.term.running() for m in self.members), len(self.faults)))
        if tasks:
            await asyncio.wait(tasks, timeout=RESULT_WAIT_S + 60)

    async def watch(self):
        """Brings back every terminal whose power went (a cut of ours or a countdown that fired)."""
        while self.running:
            for m in self.members:
                m.sample_usage()
                if not m.term.running() and not m.expected_down and not getattr(m, "restarting", False):
                    m.restarting = True
                    asyncio.ensure_future(self.restart(m, planned=False))
            await asyncio.sleep(0.2)

    async def restart(self, m, planned, pause=None):
        if not planned:
            code = m.term.proc.returncode if m.term.proc else None
            last = m.trace().rstrip("\n").rsplit("\n", 1)[-1]
            if "fault: power cut" not in last:
                self.unplanned_deaths.append({"terminal": m.info["terminal"], "exit": code, "last_trace": last})
        await asyncio.sleep(pause if pause is not None else self.rng.uniform(0.3, 1.5))
        fault_kinds.disarm_device_file(m.root)
        try:
            await m.start()
        except (OSError, DriveFailure, asyncio.TimeoutError) as e:
            self.unplanned_deaths.append({"terminal": m.info["terminal"], "exit": None, "last_trace": "restart: %s" % e})
        m.restarts += 1
        m.restarting = False
        m.expected_down = False

    # ---- the end
    async def settle(self):
        """Faults off, every terminal up, and start-up recovery on every root until nothing is owed."""
        if self.sim:
            self.sim.admin("clear")
        await fault_kinds.clear_all(self)
        for _ in range(100):
            if all(m.term.running() and not getattr(m, "restarting", False) for m in self.members):
                break
            await asyncio.sleep(0.2)
        self.running = False
        for round_no in range(3):
            owing = [m for m in self.members if reconcile.rows_owing(m.root)] if round_no else self.members
            if not owing:
                break
            self.progress("settling: start-up recovery on %d terminals (round %d)" % (len(owing), round_no + 1), end=True)
            for m in owing:
                m.sample_usage()
                m.term.stop()
            await asyncio.gather(*(self.restart(m, planned=True, pause=0) for m in owing))
        for m in self.members:
            m.sample_usage()
            m.forget_process()
            m.term.stop()

    def host_cpu(self):
        if not self.sim:
            return None
        try:
            with open("/proc/%d/stat" % self.sim.proc.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except OSError:
            return None

    async def run(self):
        self.msg = load_messages(ENGLISH)
        self.start_host()
        self.progress("%s on %s:%d; %d terminals, %d cards"
                      % ("acquirer-sim" if self.sim else "the host", self.host_address, self.host_port,
                         len(self.members), len(self.cards)), end=True)
        await self.bring_up()
        watcher = asyncio.ensure_future(self.watch())
        until = time.monotonic() + self.args.duration
        injector = asyncio.ensure_future(fault_kinds.inject(self, until))
        self.workload_started = time.monotonic() - self.started
        await self.dispatch(until)
        await injector
        self.progress("workload done: %d visits, %d faults" % (len(self.visits), len(self.faults)), end=True)
        await self.settle()
        await watcher
        self.host_cpu_s = self.host_cpu()
        if self.sim:
            self.sim.stop()


def main():
    p = argparse.ArgumentParser(description="Many real payterm terminals against one acquirer-sim, with faults; "
                                            "every terminal's books reconciled with the acquirer's at the end.")
    p.add_argument("--build", default=os.path.join(SOURCE_DIR, "build-release"),
                   help="the build folder holding src/payterm and sim/acquirer/acquirer-sim")
    p.add_argument("--terminals", type=int, default=10, help="how many terminals (default 10)")
    p.add_argument("--duration", type=float, default=60, help="seconds of workload (default 60)")
    p.add_argument("--rate", type=float, default=2.0, help="customers per second over the fleet (default 2)")
    p.add_argument("--seed", type=int, default=None, help="the seed of everything drawn (default: a random one)")
    p.add_argument("--out", default=None, help="the run's folder (emptied; default BUILD/fleet-SEED)")
    p.add_argument("--faults", default="all",
                   help="comma-separated fault kinds: %s, or all, or none (default all)" % ",".join(fault_kinds.KINDS))
    p.add_argument("--fault-rate", type=float, default=6.0, help="faults of each kind per minute (default 6)")
    p.add_argument("--cards", type=int, default=40, help="how many cards (default 40)")
    p.add_argument("--time-scale", type=float, default=10, help="the terminals' --time-scale (default 10)")
    p.add_argument("--parallel", type=int, default=8, help="terminals brought into service at a time (default 8)")
    p.add_argument("--staff-share", type=float, default=0.02, help="share of visits that are a staff report")
    p.add_argument("--host", default=None, metavar="ADDRESS:PORT",
                   help="a host already running (an IPv4 address): no acquirer-sim is started, the host-side "
                        "faults (%s) are skipped and only the terminals' side is reconciled; needs "
                        "--terminals-file and --cards-file" % ",".join(fault_kinds.HOST_KINDS))
    p.add_argument("--terminals-file", default=None, metavar="CSV",
                   help="with --host: the terminals the host knows, one a line: serial,terminal number,merchant "
                        "number (--terminals is then their count)")
    p.add_argument("--cards-file", default=None, metavar="CSV",
                   help="with --host: the cards, one a line: card,PIN,expected; the card as its track 2 "
                        "(PAN=YYMM...) or a bare PAN (expiry 2912 added); expected is approve, any (a small "
                        "balance), decline or decline:CODE (the card must never be approved). Lines starting "
                        "with # are skipped. A run without --host writes both files for its own population "
                        "into its folder (terminals.csv, cards.csv)")
    p.add_argument("--part", default=None, metavar="K/N",
                   help="run the K-th of N shares of the terminals (every Nth from the Kth) at that share of "
                        "--rate, as one of N runs, on several machines say; `scripts/fleet merge` joins their "
                        "reports")
    args = p.parse_args()
    args.faults_skipped = []
    if args.host:
        address, _, port = args.host.rpartition(":")
        if not (re.fullmatch(r"\d+\.\d+\.\d+\.\d+", address) and port.isdigit() and 0 < int(port) < 65536):
            p.error("--host: ADDRESS:PORT with an IPv4 address, not '%s'" % args.host)
        if not args.terminals_file or not args.cards_file:
            p.error("--host needs --terminals-file and --cards-file")
        try:
            args.fleet = fleet_files.read_terminals(args.terminals_file)
            args.card_set = fleet_files.read_cards(args.cards_file)
        except fleet_files.FileError as e:
            p.error(str(e))
        args.host = (address, int(port))
        args.terminals, args.cards = len(args.fleet), len(args.card_set)
    elif args.terminals_file or args.cards_file:
        p.error("--terminals-file and --cards-file go with --host")
    if args.part:
        k, _, n = args.part.partition("/")
        if not (k.isdigit() and n.isdigit() and 1 <= int(k) <= int(n) <= args.terminals):
            p.error("--part: K/N with 1 <= K <= N <= the terminals, not '%s'" % args.part)
        args.part = (int(k), int(n))
        args.rate *= len(range(args.part[0] - 1, args.terminals, args.part[1])) / args.terminals
    if args.terminals < 1 or args.rate <= 0 or args.duration < 0:
        p.error("--terminals and --rate must be positive, --duration not negative")
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1, 10**9)
    kinds = fault_kinds.parse(args.faults)
    if kinds is None:
        p.error("--faults: unknown kind in '%s'" % args.faults)
    if args.host:
        args.faults_skipped = [k for k in kinds if k in fault_kinds.HOST_KINDS]
        kinds = [k for k in kinds if k not in fault_kinds.HOST_KINDS]
    args.fault_kinds = kinds
    args.build = os.path.abspath(args.build)
    args.out = os.path.abspath(args.out or os.path.join(args.build, "fleet-%d" % args.seed))
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)

    fleet = Fleet(args)
    print("fleet: seed %d, %d terminals, %.0f s at %.1f/s, faults %s; folder %s"
          % (args.seed, args.terminals, args.duration, args.rate, ",".join(kinds) or "none", args.out), flush=True)
    try:
        asyncio.run(fleet.run())
    except DriveFailure as e:
        print("fleet FAILED: %s" % e, file=sys.stderr)
        for m in getattr(fleet, "members", []):
            m.term.stop()
        if getattr(fleet, "sim", None):
            fleet.sim.stop()
        return 2
    # The acquirer's day closes (holds no advice confirmed are released), then the books are read;
    # another host keeps its own books.
    before = after = None
    if fleet.sim:
        before = reconcile.read_ledger(fleet.ledger)
        subprocess.run([fleet.sim_program, "cutover", "--ledger", fleet.ledger], capture_output=True, text=True)
        after = reconcile.read_ledger(fleet.ledger)
    result = reconcile.reconcile(fleet.members, before, after, fleet.cards)
    summary = report.write(fleet, result)
    print(summary, flush=True)
    return 1 if result["mismatches"] or fleet.unplanned_deaths else 0


if __name__ == "__main__":
    sys.exit(main())
