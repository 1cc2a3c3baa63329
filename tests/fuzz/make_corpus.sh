#!/usr/bin/env bash
# Writes the seed corpus of the codec's fuzz target: real TELM messages packed by paytool.
# usage: make_corpus.sh PAYTOOL
set -euo pipefail
paytool=$1
out="$(dirname "$0")/corpus/iso8583"
mkdir -p "$out"
seed() {
  local name=$1
  shift
  "$paytool" iso encode "$@" | xxd -r -p >"$out/$name"
}
seed purchase_request 0=0200 2=6037991234567890 3=000000 4=000000150000 8=000122 11=000123 \
  12=101530 13=20261212 14=2812 34=G3000012345 35=6037991234567890=2812101 41=12345678 \
  42=000000012345678 48=PAV00417.1 52=0123456789ABCDEF 64=1A2B3C4D5E6F7081
seed purchase_response 0=0210 3=000000 4=000000150000 11=000123 12=101531 13=20261212 \
  37=123456789012 38=654321 39=00 41=12345678 64=1A2B3C4D5E6F7081
seed logon_request 0=0800 3=930000 11=000124 12=101530 13=20261212 34=G3000012345 41=12345678 \
  42=000000012345678 64=0000000000000000
seed logon_response 0=0810 3=930000 11=000124 39=00 41=12345678 48=MNM010Shop12Ltd.ADR005Tehrn \
  63=MCK03200112233445566778899AABBCCDDEEFFPNK032FFEEDDCCBBAA99887766554433221100 \
  64=1A2B3C4D5E6F7081
seed balance_response 0=0210 3=310000 11=000125 39=00 54=000000234567C000000100000 \
  64=1A2B3C4D5E6F7081
seed reversal_request 0=0400 2=6037991234567890 3=000000 4=000000150000 11=000126 41=12345678 \
  48=OTD0121212101530OTS006000123 64=1A2B3C4D5E6F7081
# For the mixed table of the target: MTI 0200 as digits, fields 32 ("60379") and 35 ("123") as
# left-justified digits of odd count.
printf '\x02\x00\x00\x00\x00\x01\x20\x00\x00\x0005\x60\x37\x9003\x12\x30' >"$out/mixed_numeric_odd"

# Parameter files for the decoder's target: a profile as the management client writes it, and the
# same file with its third label one byte long, its count too high, and an offset past 2048; a
# value with a line break in it.
tms_out="$(dirname "$0")/corpus/tms_param"
mkdir -p "$tms_out"
python3 - "$tms_out" <<'PY'
import struct, sys
out = sys.argv[1]
def build(params):
    table = 34 + 8 * len(params)
    head = bytearray(b"payterm parameter set".ljust(32, b"\0")) + struct.pack("<H", len(params))
    body, at = bytearray(), table
    for label, value in params:
        head += struct.pack("<HHHH", at, 8, at + 8, len(value))
        body += label + value
        at += 8 + len(value)
    return bytes(head + body)
profile = [(b"01000014", b"0"), (b"02000006", b"3"), (b"02000001", b"024"), (b"05000004", b"55555"),
           (b"03000019", b"02188776655"), (b"06000012", b"127.0.0.1"), (b"06000002", b"60")]
good = build(profile)
def spoil(data, at, value):
    b = bytearray(data); b[at:at + 2] = struct.pack("<H", value); return bytes(b)
# A line break in a value once wrote a section of the sender's choosing into setting.ini.
injected = build([(b"01000014", b"0"), (b"03000001", b"10.0.0.1\n[MISC]\nMerchantPass=1"), (b"05000001", b"4321")])
for name, data in {"profile": good, "third_label_9": spoil(good, 34 + 16 + 2, 9),
                   "count_too_high": spoil(good, 32, 300), "offset_past_2048": spoil(good, 34 + 8 + 4, 3000),
                   "line_break_in_value": injected}.items():
    open(f"{out}/{name}", "wb").write(data)
PY
