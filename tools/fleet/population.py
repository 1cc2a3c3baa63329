"""The fleet's population: terminals, merchants and cards drawn from the seed, and the acquirer-sim
configuration that knows them."""
import random

PERSIAN_DIGITS = str.maketrans("0123456789", "۰۱۲۳۴۵۶۷۸۹")
CARD_PREFIXES = ["603799", "621986", "589210", "627412", "610433", "627353", "603770", "627648"]
SERVICE_DATA = "1010000012300000"    # track 2 after the expiry
# Card kinds: (share of the set, status, opening balance range, expiry YYMM)
CARD_KINDS = [
    ("normal", 0.70, "active", (20_000_000, 80_000_000), "2912"),
    ("small", 0.15, "active", (100_000, 400_000), "2812"),
    ("blocked", 0.075, "blocked", (1_000_000, 1_000_000), "2706"),
    ("expired", 0.075, "expired", (1_000_000, 1_000_000), "2001"),
]
OPERATORS = """[operator.mci]
voucher_code=9912
topup_code=9914
amounts=20000,50000,100000,200000
voucher_text=*140*#PIN#
[operator.mtn]
voucher_code=9935
topup_code=9937
amounts=20000,50000,100000,200000
voucher_text=*141*PIN#
[operator.rightel]
voucher_code=9920
topup_code=9921
amounts=20000,50000,100000,200000,500000
voucher_text=*140*PIN#
"""
BILLS = "".join("[bill.%d]\nname=%s\n" % (d, n) for d, n in
                [(0, "شهرداری"), (1, "آب و فاضلاب"), (2, "برق"), (3, "گاز"), (4, "مخابرات"), (5, "تلفن همراه")])


def luhn_digit(body):
    total = 0
    for i, c in enumerate(reversed(body)):
        d = int(c)
        if i % 2 == 0:
            d *= 2
            d -= 9 if d > 9 else 0
        total += d
    return str((10 - total % 10) % 10)


def masked(pan):
    """A card number as the receipt and a finished row show it."""
    return pan[:6] + "***" + pan[-4:]


def make_population(rng, terminals, cards):
    merchants = ["%015d" % (900000000000000 + i) for i in range(max(1, (terminals + 9) // 10))]
    fleet = [{"terminal": "%08d" % (70000001 + i), "serial": "G3F%09d" % (i + 1),
              "merchant": merchants[i % len(merchants)]} for i in range(terminals)]
    card_set, seen = [], set()
    for kind, share, status, (low, high), expiry in CARD_KINDS:
        for _ in range(max(1, round(cards * share))):
            while True:
                body = rng.choice(CARD_PREFIXES) + "".join(rng.choice("0123456789") for _ in range(9))
                pan = body + luhn_digit(body)
                if masked(pan) not in seen:
                    break
            seen.add(masked(pan))
            card_set.append({"pan": pan, "kind": kind, "status": status, "pin": "%04d" % rng.randrange(10000),
                             "opening": rng.randrange(low, high + 1, 1000), "expiry": expiry,
                             "track2": pan + "=" + expiry + SERVICE_DATA})
    return merchants, fleet, card_set


def sample_tms_profiles(sample_ini):
    """The management server's profiles of the sample configuration, as they are."""
    text = open(sample_ini, encoding="utf-8").read()
    start = text.index("[tms.default]")
    end = text.find("; ---- fault rules", start)
    return text[start:end if end >= 0 else len(text)]


def sim_config(merchants, fleet, cards, tms_profiles):
    out = ["; written by the fleet; the ports and the ledger come from the command line", "[server]"]
    for i, m in enumerate(merchants):
        out += ["[merchant.%s]" % m, "name=فروشگاه شماره %s" % str(i + 1).translate(PERSIAN_DIGITS),
                "address=تهران خیابان آزادی پلاک %s" % str(i + 1).translate(PERSIAN_DIGITS),
                "phone=021660%05d" % i, "postal_code=14199%05d" % i]
    for t in fleet:
        out += ["[terminal.%s]" % t["terminal"], "serial=" + t["serial"], "merchant=" + t["merchant"]]
    for c in cards:
        out += ["[card.%s]" % c["pan"], "name=%s %s" % (c["kind"], c["pan"][-4:]), "pin=" + c["pin"],
                "balance=%d" % c["opening"], "expiry=" + c["expiry"], "status=" + c["status"]]
    return "\n".join(out) + "\n" + BILLS + OPERATORS + tms_profiles
