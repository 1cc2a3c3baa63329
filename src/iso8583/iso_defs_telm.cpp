// The field table of the TELM dialect: fields 0 to 64, all text but the bitmap, the PIN block (52)
// and the MAC (64). The bitmap row's length is not used: its size follows from the fields present.
// Each row also says how people may see the value (the trace dump, paytool) and its name: the card
// number and track 2 masked, the PIN block and track 1 hidden, and among the tagged elements of the
// private data and the working keys the cryptograms hidden.
#include "iso8583/iso8583.h"

namespace {
constexpr std::uint8_t TEXT = 5, BINARY = 8, BITMAP = 10;
constexpr std::uint8_t FIXED = 0, LL = 2, LLL = 3;
// Fields 32 and 35 are left-justified wherever a table packs them as digits; as variable text here
// they are sent as they are, so the column changes nothing on the wire.
constexpr IsoJustify RIGHT = IsoJustify::Right, LEFT = IsoJustify::Left;
constexpr IsoShown CLEAR = IsoShown::Clear, CARD = IsoShown::CardNumber, TRACK2 = IsoShown::Track2,
                   TAGGED = IsoShown::TaggedSecrets, HIDDEN = IsoShown::Hidden,
                   HEX = IsoShown::Hex;

//                       format  length  prefix  justify  shown  name
constexpr IsoFieldDef TELM_ROWS[] = {
    /*  0 */ {TEXT, 4, FIXED, RIGHT, CLEAR, "MTI"},
    /*  1 */ {BITMAP, 8, FIXED, RIGHT, CLEAR, "bitmap"},
    /*  2 */ {TEXT, 19, LL, RIGHT, CARD, "PAN"},
    /*  3 */ {TEXT, 6, FIXED, RIGHT, CLEAR, "processing code"},
    /*  4 */ {TEXT, 12, FIXED, RIGHT, CLEAR, "amount"},
    /*  5 */ {TEXT, 12, FIXED, RIGHT, CLEAR, nullptr},
    /*  6 */ {TEXT, 12, FIXED, RIGHT, CLEAR, nullptr},
    /*  7 */ {TEXT, 10, FIXED, RIGHT, CLEAR, nullptr},
    /*  8 */ {TEXT, 6, FIXED, RIGHT, CLEAR, "last approved STAN"},
    /*  9 */ {TEXT, 8, FIXED, RIGHT, CLEAR, nullptr},
    /* 10 */ {TEXT, 8, FIXED, RIGHT, CLEAR, nullptr},
    /* 11 */ {TEXT, 6, FIXED, RIGHT, CLEAR, "STAN"},
    /* 12 */ {TEXT, 6, FIXED, RIGHT, CLEAR, "local time"},
    /* 13 */ {TEXT, 8, FIXED, RIGHT, CLEAR, "local date"},
    /* 14 */ {TEXT, 4, FIXED, RIGHT, CLEAR, "expiry date"},
    /* 15 */ {TEXT, 6, FIXED, RIGHT, CLEAR, nullptr},
    /* 16 */ {TEXT, 4, FIXED, RIGHT, CLEAR, nullptr},
    /* 17 */ {TEXT, 4, FIXED, RIGHT, CLEAR, nullptr},
    /* 18 */ {TEXT, 4, FIXED, RIGHT, CLEAR, nullptr},
    /* 19 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 20 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 21 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 22 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 23 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 24 */ {TEXT, 4, FIXED, RIGHT, CLEAR, nullptr},
    /* 25 */ {TEXT, 2, FIXED, RIGHT, CLEAR, nullptr},
    /* 26 */ {TEXT, 2, FIXED, RIGHT, CLEAR, nullptr},
    /* 27 */ {TEXT, 1, FIXED, RIGHT, CLEAR, nullptr},
    /* 28 */ {TEXT, 9, FIXED, RIGHT, CLEAR, nullptr},
    /* 29 */ {TEXT, 9, FIXED, RIGHT, CLEAR, nullptr},
    /* 30 */ {TEXT, 9, FIXED, RIGHT, CLEAR, nullptr},
    /* 31 */ {TEXT, 9, FIXED, RIGHT, CLEAR, nullptr},
    /* 32 */ {TEXT, 11, LL, LEFT, CLEAR, nullptr},
    /* 33 */ {TEXT, 11, LL, RIGHT, CLEAR, nullptr},
    /* 34 */ {TEXT, 30, LL, RIGHT, CLEAR, "terminal serial number"},
    /* 35 */ {TEXT, 37, LL, LEFT, TRACK2, "track 2"},
    /* 36 */ {TEXT, 104, LLL, RIGHT, CLEAR, nullptr},
    /* 37 */ {TEXT, 12, FIXED, RIGHT, CLEAR, "RRN"},
    /* 38 */ {TEXT, 6, FIXED, RIGHT, CLEAR, nullptr},
    /* 39 */ {TEXT, 2, FIXED, RIGHT, CLEAR, "response code"},
    /* 40 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 41 */ {TEXT, 8, FIXED, RIGHT, CLEAR, "terminal number"},
    /* 42 */ {TEXT, 15, FIXED, RIGHT, CLEAR, "merchant number"},
    /* 43 */ {TEXT, 40, FIXED, RIGHT, CLEAR, nullptr},
    /* 44 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 45 */ {TEXT, 76, LL, RIGHT, HIDDEN, nullptr},
    /* 46 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 47 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 48 */ {TEXT, 999, LLL, RIGHT, TAGGED, "private data"},
    /* 49 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 50 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 51 */ {TEXT, 3, FIXED, RIGHT, CLEAR, nullptr},
    /* 52 */ {BINARY, 8, FIXED, RIGHT, HIDDEN, "PIN block"},
    /* 53 */ {TEXT, 99, LL, RIGHT, CLEAR, nullptr},
    /* 54 */ {TEXT, 120, LLL, RIGHT, CLEAR, "balances"},
    /* 55 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 56 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 57 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 58 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 59 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 60 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 61 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 62 */ {TEXT, 999, LLL, RIGHT, CLEAR, nullptr},
    /* 63 */ {TEXT, 999, LLL, RIGHT, TAGGED, "working keys"},
    /* 64 */ {BINARY, 8, FIXED, RIGHT, HEX, "MAC"},
};
static_assert(sizeof(TELM_ROWS) / sizeof(TELM_ROWS[0]) == 65, "the TELM table defines fields 0-64");
}  // namespace

int isoDefsInit(const IsoFieldDef* rows, std::uint8_t count, IsoDefs* defs) {
  if (defs == nullptr) return ISO_FAIL;
  defs->rows = rows;
  defs->count = rows != nullptr ? count : 0;
  return ISO_OK;
}

int initIsoDefsTELM(IsoDefs* defs) { return isoDefsInit(TELM_ROWS, 65, defs); }

const IsoFieldDef* isoFieldRow(const IsoDefs* defs, int index) {
  if (defs == nullptr || defs->rows == nullptr || index < 0 || index >= defs->count) return nullptr;
  return &defs->rows[index];
}
