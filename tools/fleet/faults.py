"""The faults the fleet injects while customers are served, each kind at its own rate.

Host faults are acquirer-sim's admin rules aimed at one terminal for a few seconds; link and
storage faults are the desktop SDK's device values of one terminal; a power cut is SIGKILL at a
random moment or one of the SDK's power-cut countdowns (the terminal cuts its own power at the
Nth commit, send or answer). The watcher brings every terminal whose power went back on its root.
"""
import asyncio
import time

from payterm_drive import DriveFailure, set_ini_key

KINDS = ["decline", "late", "noanswer", "link", "power", "storage"]
HOST_KINDS = ["decline", "late", "noanswer"]     # acquirer-sim's admin rules: only on a host the fleet started
WINDOW_S = (2.0, 6.0)              # how long a host, link or storage fault stays on
HOST_MTIS = ["0200", "0200", "0200", "0220", "0400"]    # mostly the financial request
LINK_VALUES = [("fail-send-at", "fail-send-times"), ("fail-connect-at", "fail-connect-times")]
COUNTDOWNS = ["cut-at-commit", "cut-at-send", "cut-after-receive"]
# The highest count drawn for each: within the events of one customer's visit (a financial
# request, its answer and an advice; a few commits of its row).
COUNTDOWN_REACH = {"cut-at-commit": 4, "cut-at-send": 2, "cut-after-receive": 2}
POWER_CUT_TRACE = "fault: power cut"
STORAGE_VALUES = ["fail-db-write", "storage-full-at"]
# Every device value a fault of ours may leave set, by device.ini section and key.
DEVICE_KEYS = [("LINK", "ConnectRefused"), ("LINK", "FailSendAt"), ("LINK", "FailSendTimes"), ("LINK", "FailConnectAt"),
               ("LINK", "FailConnectTimes"), ("FAULTS", "CutAtCommit"), ("FAULTS", "CutAtSend"),
               ("FAULTS", "CutAfterReceive"), ("FAULTS", "FailDbWrite"), ("FAULTS", "StorageFullAt")]
DEVICE_WORDS = ["connect-refused", "fail-send-at", "fail-send-times", "fail-connect-at", "fail-connect-times",
                "cut-at-commit", "cut-at-send", "cut-after-receive", "fail-db-write", "storage-full-at"]


def parse(text):
    if text == "all":
        return list(KINDS)
    if text in ("none", ""):
        return []
    kinds = [k.strip() for k in text.split(",")]
    return kinds if all(k in KINDS for k in kinds) else None


def disarm_device_file(root):
    """device.ini of a terminal that is down: every fault value back to 0 before it starts again (a
    countdown left set would start over)."""
    path = root + "/device.ini"
    for section, key in DEVICE_KEYS:
        set_ini_key(path, section, key, "0")


async def device(member, *pairs):
    for key, value in pairs:
        answer = await member.ctl.command("device %s %s" % (key, value))
        if not answer.get("ok", True) or answer.get("error"):
            raise DriveFailure("device %s %s refused: %s" % (key, value, answer))


async def one_fault(fleet, kind, number):
    rng = fleet.rng
    up = [m for m in fleet.members if m.term.running() and not m.expected_down]
    if not up:
        return
    m = rng.choice(up)
    window = rng.uniform(*WINDOW_S)
    record = {"kind": kind, "terminal": m.info["terminal"], "at": round(time.monotonic() - fleet.started, 3),
              "busy": m.busy}
    fleet.faults.append(record)
    try:
        if kind in ("decline", "late", "noanswer"):
            mti = rng.choice(HOST_MTIS)
            action = {"decline": "decline code=%s" % rng.choice(["51", "61", "91", "96"]),
                      "late": "delay delay_ms=%d" % rng.randrange(1000, 15000),
                      "noanswer": "noanswer"}[kind]
            if kind == "decline" and mti != "0200":
                action = "retry code=91 times=2"
            name = "fleet%d" % number
            record["what"] = "mti=%s action=%s for %.1f s" % (mti, action, window)
            fleet.sim.admin("fault %s terminal=%s mti=%s action=%s" % (name, m.info["terminal"], mti, action))
            await asyncio.sleep(window)
            fleet.sim.admin("remove " + name)
        elif kind == "link":
            at, times = rng.choice(LINK_VALUES)
            n, k = rng.randrange(1, 3), rng.randrange(1, 3)
            record["what"] = "%s %d, %s %d" % (at, n, times, k)
            await device(m, (times, k), (at, n))
            await asyncio.sleep(window)
            await device(m, (at, 0), (times, 0))
        elif kind == "power":
            if rng.random() < 0.5:
                record["what"] = "SIGKILL"
                m.expected_down = True
                await asyncio.sleep(rng.uniform(0, 1.0))   # a random moment of whatever it does
                m.term.cut_power()
                await fleet.restart(m, planned=True)
            else:
                # Armed by the terminal's next visit as it begins, off again when it ends: a
                # countdown armed on an idle terminal for a few seconds meets no event.
                value = rng.choice(COUNTDOWNS)
                n = rng.randrange(1, COUNTDOWN_REACH[value] + 1)
                record["what"] = "%s %d at the next visit's start" % (value, n)
                record["became"] = "not armed: no visit came"
                m.countdowns.append((value, n, record))
        elif kind == "storage":
            value, n = rng.choice(STORAGE_VALUES), rng.randrange(1, 8)
            record["what"] = "%s %d for %.1f s" % (value, n, window)
            await device(m, (value, n))
            await asyncio.sleep(window)
            await device(m, (value, 0))
    except (OSError, DriveFailure, asyncio.TimeoutError, ValueError) as e:
        # The terminal lost its power meanwhile: the watcher brings it back with every value off.
        record["interrupted"] = str(e)[:200]


async def arm_countdown(member):
    """At a visit's start: the countdown waiting for this terminal, armed; returns what to hand to
    countdown_ended (None when none waits)."""
    if not member.countdowns:
        return None
    value, n, record = member.countdowns.pop(0)
    trace_before = len(member.trace())
    try:
        await device(member, (value, n))
    except (OSError, DriveFailure, asyncio.TimeoutError, ValueError) as e:
        record["became"] = "not armed: %s" % str(e)[:200]
        return None
    record["became"] = "armed"
    return value, record, trace_before


def cut_since(member, trace_before):
    """Whether the terminal cut its own power since its trace was that long (a trace that was
    rotated meanwhile is read whole)."""
    text = member.trace()
    return POWER_CUT_TRACE in (text[trace_before:] if len(text) >= trace_before else text)


async def countdown_ended(member, armed):
    """At the visit's end: fired (the terminal cut its own power) or not reached (switched off).
    True when it fired."""
    if armed is None:
        return False
    value, record, trace_before = armed
    if not cut_since(member, trace_before):
        try:
            await device(member, (value, 0))
        except (OSError, DriveFailure, asyncio.TimeoutError, ValueError):
            pass   # down between the visit's end and the switch: its trace says whether it fired
    fired = cut_since(member, trace_before)
    record["became"] = "fired" if fired else "not reached"
    return fired


async def inject(fleet, until):
    kinds = fleet.args.fault_kinds
    if not kinds:
        return
    rate = fleet.args.fault_rate * len(kinds) / 60.0
    tasks, number = [], 0
    while True:
        await asyncio.sleep(fleet.rng.expovariate(rate))
        if time.monotonic() >= until:
            break
        number += 1
        tasks.append(asyncio.ensure_future(one_fault(fleet, fleet.rng.choice(kinds), number)))
    await asyncio.gather(*tasks)


async def clear_all(fleet):
    """Every device value of ours back to 0 on every running terminal."""
    for m in fleet.members:
        if m.term.running():
            try:
                for word in DEVICE_WORDS:
                    await m.ctl.command("device %s 0" % word)
            except (OSError, DriveFailure, asyncio.TimeoutError, ValueError):
                pass
