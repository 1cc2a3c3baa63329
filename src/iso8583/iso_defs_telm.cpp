// The field table of the TELM dialect: fields 0 to 64, all text but the bitmap, the PIN block (52)
// and the MAC (64). The bitmap row's length is not used: its size follows from the fields present.
#include "iso8583/iso8583.h"

namespace {
constexpr std::uint8_t TEXT = 5, BINARY = 8, BITMAP = 10;
constexpr std::uint8_t FIXED = 0, LL = 2, LLL = 3;

constexpr IsoFieldDef TELM_ROWS[] = {
    /*  0 */ {TEXT, 4, FIXED},      /*  1 */ {BITMAP, 8, FIXED},   /*  2 */ {TEXT, 19, LL},
    /*  3 */ {TEXT, 6, FIXED},      /*  4 */ {TEXT, 12, FIXED},    /*  5 */ {TEXT, 12, FIXED},
    /*  6 */ {TEXT, 12, FIXED},     /*  7 */ {TEXT, 10, FIXED},    /*  8 */ {TEXT, 6, FIXED},
    /*  9 */ {TEXT, 8, FIXED},      /* 10 */ {TEXT, 8, FIXED},     /* 11 */ {TEXT, 6, FIXED},
    /* 12 */ {TEXT, 6, FIXED},      /* 13 */ {TEXT, 8, FIXED},     /* 14 */ {TEXT, 4, FIXED},
    /* 15 */ {TEXT, 6, FIXED},      /* 16 */ {TEXT, 4, FIXED},     /* 17 */ {TEXT, 4, FIXED},
    /* 18 */ {TEXT, 4, FIXED},      /* 19 */ {TEXT, 3, FIXED},     /* 20 */ {TEXT, 3, FIXED},
    /* 21 */ {TEXT, 3, FIXED},      /* 22 */ {TEXT, 3, FIXED},     /* 23 */ {TEXT, 3, FIXED},
    /* 24 */ {TEXT, 4, FIXED},      /* 25 */ {TEXT, 2, FIXED},     /* 26 */ {TEXT, 2, FIXED},
    /* 27 */ {TEXT, 1, FIXED},      /* 28 */ {TEXT, 9, FIXED},     /* 29 */ {TEXT, 9, FIXED},
    /* 30 */ {TEXT, 9, FIXED},      /* 31 */ {TEXT, 9, FIXED},     /* 32 */ {TEXT, 11, LL},
    /* 33 */ {TEXT, 11, LL},        /* 34 */ {TEXT, 30, LL},       /* 35 */ {TEXT, 37, LL},
    /* 36 */ {TEXT, 104, LLL},      /* 37 */ {TEXT, 12, FIXED},    /* 38 */ {TEXT, 6, FIXED},
    /* 39 */ {TEXT, 2, FIXED},      /* 40 */ {TEXT, 3, FIXED},     /* 41 */ {TEXT, 8, FIXED},
    /* 42 */ {TEXT, 15, FIXED},     /* 43 */ {TEXT, 40, FIXED},    /* 44 */ {TEXT, 999, LLL},
    /* 45 */ {TEXT, 76, LL},        /* 46 */ {TEXT, 999, LLL},     /* 47 */ {TEXT, 999, LLL},
    /* 48 */ {TEXT, 999, LLL},      /* 49 */ {TEXT, 3, FIXED},     /* 50 */ {TEXT, 3, FIXED},
    /* 51 */ {TEXT, 3, FIXED},      /* 52 */ {BINARY, 8, FIXED},   /* 53 */ {TEXT, 99, LL},
    /* 54 */ {TEXT, 120, LLL},      /* 55 */ {TEXT, 999, LLL},     /* 56 */ {TEXT, 999, LLL},
    /* 57 */ {TEXT, 999, LLL},      /* 58 */ {TEXT, 999, LLL},     /* 59 */ {TEXT, 999, LLL},
    /* 60 */ {TEXT, 999, LLL},      /* 61 */ {TEXT, 999, LLL},     /* 62 */ {TEXT, 999, LLL},
    /* 63 */ {TEXT, 999, LLL},      /* 64 */ {BINARY, 8, FIXED},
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
