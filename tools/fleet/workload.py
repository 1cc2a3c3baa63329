"""The customer services the fleet's customers ask for, as the keys a person presses, and one
customer's visit driven through a terminal's control socket."""
import asyncio
import glob
import os
import re
import time

from payterm_drive import IDLE_PATTERN, DriveFailure

BILLS = [("912345610", "12530260", 125000), ("712345624", "12530264", 125000), ("512345638", "12530269", 125000),
         ("212345644", "12530260", 125000), ("912345610", "1200065", 12000)]
OPERATORS = [("1", "MCI"), ("2", "Irancell"), ("3", "RighTel")]
CHARGE_AMOUNTS = [20000, 50000, 100000, 200000]


def purchase(rng):
    amount = rng.randrange(10, 3000) * 1000
    return amount, [("Choose a service", "1"), ("Enter amount", "%dE" % amount)]


def purchase_with_id(rng):
    amount = rng.randrange(10, 3000) * 1000
    return amount, [("Choose a service", "2"), ("Enter amount", "%dE" % amount),
                    ("Payment ID", "%dE" % rng.randrange(10**7, 10**8))]


def balance(rng):
    return 0, [("Choose a service", "5")]


def bill(rng):
    bill_id, payment_id, amount = rng.choice(BILLS)
    return amount, [("Choose a service", "6"), ("Bill ID", bill_id + "E"), ("Payment ID", payment_id + "E")]


def top_up(rng):
    key, name = rng.choice(OPERATORS)
    which = rng.randrange(len(CHARGE_AMOUNTS))
    number = "09%d%08d" % (rng.choice([12, 35, 21]), rng.randrange(10**8))
    return CHARGE_AMOUNTS[which], [("Choose a service", "4"), ("Direct top-up", "1"), (name, key),
                                   ("20,000", str(which + 1)), ("Mobile number", number + "E"),
                                   ("Confirm top-up", "E")]


def voucher(rng):
    key, name = rng.choice(OPERATORS)
    which = rng.randrange(len(CHARGE_AMOUNTS))
    return CHARGE_AMOUNTS[which], [("Choose a service", "4"), ("Charge voucher", "2"), (name, key),
                                   ("20,000", str(which + 1))]


# name: (weight, the keys from the customer menu to the PIN)
SERVICES = {
    "purchase": (40, purchase),
    "purchase-id": (10, purchase_with_id),
    "balance": (15, balance),
    "bill": (15, bill),
    "top-up": (10, top_up),
    "voucher": (10, voucher),
}

REVERSAL_NOTICE = "Transaction failed"   # UI message 1: the notice of a reversed transaction


def draw_service(rng):
    names = list(SERVICES)
    name = rng.choices(names, weights=[SERVICES[n][0] for n in names])[0]
    amount, steps = SERVICES[name][1](rng)
    return name, amount, steps


def has_amount(ticket):
    return any(re.match(r"Amount +[\d,]+ Rial", ln) for ln in ticket.split("\n"))


def is_approval(ticket):
    """A customer copy whose approval lines were printed (an amount, not a response code's line)."""
    return "Customer copy" in ticket.split("\n")[0] and has_amount(ticket)


def ticket_stan(ticket):
    m = re.search(r"Trace no\.-Reference no\. +(\d+)-", ticket)
    return int(m.group(1)) if m else None


def printed_since(root, count):
    """The texts of the tickets printed after the first `count`."""
    names = sorted(glob.glob(os.path.join(root, "printer", "*.txt")))
    texts = []
    for path in names[count:]:
        with open(path, encoding="utf-8", errors="replace") as f:
            texts.append(f.read())
    return texts


def outcome_of(tickets):
    """What the customer got, read from the tickets the visit printed."""
    customer = [t for t in tickets if "Customer copy" in t.split("\n")[0] or t.startswith("Balance")]
    if any(REVERSAL_NOTICE in t for t in tickets):
        return "reversed"
    if any(has_amount(t) for t in customer):
        return "approved"
    if customer:
        return "declined"
    return "no ticket"


async def press_keys(ctl, keys):
    for k in keys:
        await ctl.press({"E": "ENTER", "C": "CANCEL"}.get(k, k))


async def visit(ctl, root, terminal_no, card, steps, step_wait_ms, result_wait_s):
    """A swipe, the steps, the PIN, the result; back at the idle screen. Returns (outcome, latency in
    seconds from the swipe to the result screen, or to the idle screen when the result did not wait
    for a key, and the result screen's text). The outcome is read from the tickets it printed."""
    printed = len(glob.glob(os.path.join(root, "printer", "*.txt")))
    swiped = time.monotonic()
    await ctl.command("swipe " + card["track2"])
    for pattern, keys in steps + [("Enter PIN", card["pin"] + "E")]:
        if await ctl.wait(pattern, step_wait_ms) is None:
            screen = await ctl.screen_text()
            await back_to_idle(ctl)
            return "no screen '%s'" % pattern, None, screen
        await press_keys(ctl, keys)
    deadline = time.monotonic() + result_wait_s
    result, latency = None, None
    while time.monotonic() < deadline:
        answer = await ctl.wait("%s|Terminal: %s" % (IDLE_PATTERN, terminal_no), 3000)
        if answer is None:
            continue
        text = "\n".join([answer.get("title", "")] + [r.get("text", "") for r in answer.get("rows", [])])
        if IDLE_PATTERN in text:
            if result is None:
                latency, result = time.monotonic() - swiped, text
            await asyncio.sleep(0.2)   # the last ticket's file
            return outcome_of(printed_since(root, printed)), latency, result
        if result is None:
            latency, result = time.monotonic() - swiped, text
        await ctl.press("ENTER")   # the customer copy
    screen = await ctl.screen_text()
    await back_to_idle(ctl)
    return "stuck", None, screen


async def back_to_idle(ctl):
    for _ in range(6):
        if await ctl.wait(IDLE_PATTERN, 3000):
            return
        await ctl.press("CANCEL")
    raise DriveFailure("the idle screen did not come back")
