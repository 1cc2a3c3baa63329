// paytool iso: decode and encode messages of the TELM dialect, for people reading host traffic.
//   iso decode [--frame] [--telm [--master KEYHEX]] HEX   (or the hex on standard input)
//   iso encode [--frame] N=VALUE...
// Both use the terminal's own codec, so what they print is what the terminal sends and reads.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "host/private_data.h"
#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"
#include "ped/crypto.h"

namespace {

const std::size_t MAX_MESSAGE = 9999;  // what a 4-digit frame header can announce

struct IsoOptions {
  bool frame = false;
  bool telm = false;  // decode: dialect view (field names, tagged elements)
  std::string master;  // decode --telm: master key in hex, to show the logon keys' check values
  std::vector<std::string> rest;
};

// Flags first, then the operands. Returns false (and says why) on an unknown flag.
bool parseOptions(const std::vector<std::string>& args, bool allowTelm, IsoOptions* out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--frame") {
      out->frame = true;
    } else if (arg == "--telm" && allowTelm) {
      out->telm = true;
    } else if (arg == "--master" && allowTelm) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "paytool iso: --master needs a key in hex\n");
        return false;
      }
      out->master = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      paytool::unknownOption("iso", arg);
      return false;
    } else {
      out->rest.push_back(arg);
    }
  }
  return true;
}

// Hex text (spaces and line breaks allowed) to bytes.
bool parseHex(const std::string& text, std::string* out) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (hexCharValue(c) > 15) {
      std::fprintf(stderr, "paytool iso decode: '%c' is not a hex digit\n", c);
      return false;
    }
    digits.push_back(c);
  }
  if (digits.size() % 2 != 0) {
    std::fprintf(stderr, "paytool iso decode: odd number of hex digits (%zu)\n", digits.size());
    return false;
  }
  out->resize(digits.size() / 2);
  hexToBytes(digits.data(), static_cast<int>(out->size()),
             reinterpret_cast<unsigned char*>(&(*out)[0]));
  return true;
}

std::string toHex(const unsigned char* bytes, std::size_t n) {
  std::string out(2 * n, '0');
  if (n > 0) bytesToHex(&out[0], bytes, static_cast<int>(2 * n));
  return out;
}

// The number of continuation bytes of a well-formed UTF-8 sequence starting at s, or 0 when s does
// not start one (overlong forms and surrogates included).
std::size_t utf8Continuations(const unsigned char* s, std::size_t n) {
  unsigned c = s[0];
  std::size_t extra = 0;
  unsigned low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (extra >= n) return 0;
  if (s[1] < low || s[1] > high) return 0;
  for (std::size_t k = 2; k <= extra; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
  }
  return extra;
}

// A JSON string body: valid UTF-8 passes through, control characters and stray bytes are escaped.
void appendJsonText(std::string* out, const unsigned char* s, std::size_t n) {
  char escape[8];
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t extra = utf8Continuations(s + i, n - i);
    if (extra > 0) {
      out->append(reinterpret_cast<const char*>(s + i), extra + 1);
      i += extra + 1;
      continue;
    }
    std::snprintf(escape, sizeof(escape), "\\u%04x", c);
    out->append(escape);
    ++i;
  }
}

// One field of a decoded message as the views show it: the bitmap is left out (it only says which
// fields follow).
struct ShownField {
  int index;
  const char* value;
  std::uint32_t length;
  IsoClass cls;
};

template <typename Fn>
void forEachShownField(const IsoDefs& defs, const IsoMsg& msg, Fn fn) {
  for (int index = 0; index < ISO_FIELD_COUNT; ++index) {
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (isoMsgGetFieldLength(index, &msg, &value, &length) != ISO_OK) continue;
    IsoClass cls = index < defs.count ? isoFormatClass(defs.rows[index].format) : IsoClass::Text;
    if (cls == IsoClass::Bitmap) continue;
    fn(ShownField{index, value, length, cls});
  }
}

// A field's value as a JSON string: binary-class fields as upper-case hex, text as it is.
void appendFieldValue(std::string* json, const ShownField& f) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(f.value);
  *json += "\"";
  if (f.cls == IsoClass::Binary) {
    *json += toHex(bytes, f.length);
  } else {
    appendJsonText(json, bytes, f.length);
  }
  *json += "\"";
}

// Field number to value.
std::string decodedJson(const IsoDefs& defs, const IsoMsg& msg) {
  std::string json = "{";
  forEachShownField(defs, msg, [&](const ShownField& f) {
    if (json.size() > 1) json += ",";
    json += "\"" + std::to_string(f.index) + "\":";
    appendFieldValue(&json, f);
  });
  return json + "}";
}

// Tags whose value is hex text in the host's code page.
bool isHostText(const char* tag) {
  return std::strcmp(tag, "BON") == 0 || std::strcmp(tag, "MCN") == 0 ||
         std::strcmp(tag, "ADD") == 0;
}

bool isKeyTag(const char* tag) {
  return std::strcmp(tag, "MCK") == 0 || std::strcmp(tag, "PNK") == 0 ||
         std::strcmp(tag, "DTK") == 0;
}

// The check value a working-key cryptogram stands for. With the master key it is the clear key's
// (what the terminal's key ticket shows); without it, the cryptogram's own, which identifies the
// cryptogram without showing it.
std::string keyCheckValue(const char* cryptogramHex, const std::string& master, bool* ofClearKey) {
  namespace crypto = termsdk::crypto;
  std::string cryptogram;
  *ofClearKey = false;
  if (!crypto::parseHex(cryptogramHex, cryptogram) || !crypto::validDesKeyLength(cryptogram.size()))
    return "";
  std::string key = cryptogram;
  if (!master.empty()) {
    const auto* in = reinterpret_cast<const uint8_t*>(cryptogram.data());
    auto* out = reinterpret_cast<uint8_t*>(&key[0]);
    if (!crypto::desEcb(reinterpret_cast<const uint8_t*>(master.data()), master.size(), false, in,
                        out, cryptogram.size()))
      return "";
    *ofClearKey = true;
  }
  uint8_t kcv[3];
  bool ok = crypto::checkValue(reinterpret_cast<const uint8_t*>(key.data()), key.size(), kcv, 3);
  crypto::wipe(&key[0], key.size());
  return ok ? crypto::toHex(kcv, 3) : "";
}

// The tagged elements of field 48 or 63: tag, length and value; key cryptograms only as a check
// value, host text also converted.
std::string taggedJson(const char* text, const std::string& master) {
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  int count = unpackTaggedElements(text, elements);
  std::string json = "[";
  for (int i = 0; i < count; ++i) {
    const TaggedElement& e = elements[i];
    if (i > 0) json += ",";
    json += "{\"tag\":\"";
    appendJsonText(&json, reinterpret_cast<const unsigned char*>(e.tag), std::strlen(e.tag));
    json += "\",\"length\":" + std::to_string(e.length);
    if (isKeyTag(e.tag)) {
      bool ofClearKey = false;
      std::string kcv = keyCheckValue(e.value, master, &ofClearKey);
      json += std::string(",\"") + (ofClearKey ? "kcv" : "cryptogramKcv") + "\":\"" + kcv + "\"";
    } else if (isoSecretTag(e.tag)) {
      json += ",\"value\":\"****\"";
    } else {
      json += ",\"value\":\"";
      appendJsonText(&json, reinterpret_cast<const unsigned char*>(e.value), std::strlen(e.value));
      json += "\"";
      if (isHostText(e.tag)) {
        char converted[1024] = "";
        convertHostText(e.value, e.length, converted, sizeof converted);
        json += ",\"text\":\"";
        appendJsonText(&json, reinterpret_cast<const unsigned char*>(converted),
                       std::strlen(converted));
        json += "\"";
      }
    }
    json += "}";
  }
  termsdk::crypto::wipe(elements, sizeof elements);
  return json + "]";
}

// The dialect view: per field the name and the value as its row shows it to people (the same rule
// as the terminal's trace dump: card data masked, secrets hidden), and the tagged elements of the
// fields that hold them listed.
std::string telmJson(const IsoDefs& defs, const IsoMsg& msg, const std::string& master) {
  std::string json = "{";
  forEachShownField(defs, msg, [&](const ShownField& f) {
    const IsoFieldDef* row = isoFieldRow(&defs, f.index);
    if (json.size() > 1) json += ",";
    json += "\"" + std::to_string(f.index) + "\":{\"name\":\"" +
            (row != nullptr && row->name != nullptr ? row->name : "") + "\"";
    IsoShown shown = row != nullptr ? row->shown : IsoShown::Clear;
    if (shown == IsoShown::Clear) {
      json += ",\"value\":";
      appendFieldValue(&json, f);
    } else if (shown != IsoShown::Hidden) {
      std::vector<char> text(2 * f.length + 8);
      isoShowValue(*row, f.value, f.length, text.data(), text.size());
      json += ",\"value\":\"";
      appendJsonText(&json, reinterpret_cast<const unsigned char*>(text.data()),
                     std::strlen(text.data()));
      json += "\"";
    }
    if (shown == IsoShown::TaggedSecrets) {
      // The elements are read from the text up to the first NUL, as the terminal reads them.
      json += ",\"elements\":" + taggedJson(f.value, master);
    }
    json += "}";
  });
  return json + "}";
}

// The 4-digit ASCII length header of a frame; false (and why) when it is not there or wrong.
bool stripFrame(std::string* message) {
  if (message->size() < 4) {
    std::fprintf(stderr, "paytool iso decode: frame header missing (%zu bytes)\n", message->size());
    return false;
  }
  std::size_t announced = 0;
  for (int i = 0; i < 4; ++i) {
    char c = (*message)[i];
    if (c < '0' || c > '9') {
      std::fprintf(stderr, "paytool iso decode: frame header is not 4 digits\n");
      return false;
    }
    announced = announced * 10 + static_cast<std::size_t>(c - '0');
  }
  if (announced != message->size() - 4) {
    std::fprintf(stderr, "paytool iso decode: frame header says %zu bytes, %zu follow\n", announced,
                 message->size() - 4);
    return false;
  }
  message->erase(0, 4);
  return true;
}

int isoDecode(const std::vector<std::string>& args) {
  IsoOptions options;
  if (!parseOptions(args, true, &options) || options.rest.size() > 1) return 2;
  std::string hex;
  if (options.rest.empty() || options.rest[0] == "-") {
    hex.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    hex = options.rest[0];
  }
  std::string message;
  if (!parseHex(hex, &message)) return 1;
  if (options.frame && !stripFrame(&message)) return 1;
  std::string master;
  if (!options.master.empty() &&
      (!termsdk::crypto::parseHex(options.master, master) ||
       !termsdk::crypto::validDesKeyLength(master.size()))) {
    std::fprintf(stderr, "paytool iso decode: --master is not a DES key in hex\n");
    return 2;
  }

  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage msg;
  IsoError error{};
  int result = isoMsgUnpackEx(&defs, reinterpret_cast<const unsigned char*>(message.data()),
                              static_cast<std::uint32_t>(message.size()), msg.get(), &error);
  if (result != ISO_OK) {
    if (error.field >= 0) {
      std::fprintf(stderr, "paytool iso decode: field %d: %s\n", error.field, error.reason);
    } else {
      std::fprintf(stderr, "paytool iso decode: %s\n", error.reason);
    }
    return 1;
  }
  std::string json = options.telm ? telmJson(defs, *msg, master) : decodedJson(defs, *msg);
  termsdk::crypto::wipe(&master[0], master.size());
  std::printf("%s\n", json.c_str());
  return 0;
}

int isoEncode(const std::vector<std::string>& args) {
  IsoOptions options;
  if (!parseOptions(args, false, &options)) return 2;
  if (options.rest.empty()) {
    std::fprintf(stderr, "paytool iso encode: no fields given (N=VALUE...)\n");
    return 2;
  }
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage msg;
  int status = 0;
  for (const std::string& arg : options.rest) {
    std::size_t eq = arg.find('=');
    std::string number = arg.substr(0, eq);
    bool digits = !number.empty() && number.size() <= 3 &&
                  number.find_first_not_of("0123456789") == std::string::npos;
    int index = digits ? std::stoi(number) : -1;
    if (eq == std::string::npos || !digits) {
      std::fprintf(stderr, "paytool iso encode: '%s' is not N=VALUE\n", arg.c_str());
      status = 2;
      break;
    }
    // The bitmap is built from the fields present; fields beyond the table would be announced
    // without being sent.
    if (index == 1 || index >= defs.count) {
      std::fprintf(stderr, "paytool iso encode: field %d cannot be set (the table has 0 and 2-%d)\n",
                   index, defs.count - 1);
      status = 1;
      break;
    }
    std::string value = arg.substr(eq + 1);
    if (isoMsgSetString(index, value.c_str(), msg.get()) != ISO_OK) {
      std::fprintf(stderr, "paytool iso encode: field %d: cannot be stored\n", index);
      status = 1;
      break;
    }
  }
  if (status == 0) {
    unsigned char buffer[MAX_MESSAGE + 4];
    std::uint32_t length = 0;
    IsoError error{};
    int result = isoMsgPackEx(&defs, msg.get(), buffer + 4, MAX_MESSAGE, &length, &error);
    if (result != ISO_OK) {
      std::fprintf(stderr, "paytool iso encode: field %d: %s\n", error.field, error.reason);
      status = 1;
    } else if (options.frame) {
      char header[5];
      std::snprintf(header, sizeof(header), "%04u", length);
      std::memcpy(buffer, header, 4);
      std::printf("%s\n", toHex(buffer, length + 4).c_str());
    } else {
      std::printf("%s\n", toHex(buffer + 4, length).c_str());
    }
  }
  return status;
}

int isoCommand(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "decode") return isoDecode({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "encode") return isoEncode({args.begin() + 1, args.end()});
  std::fprintf(stderr, "usage: paytool iso decode [--frame] [--telm [--master KEYHEX]] HEX | iso encode [--frame] N=VALUE...\n");
  return 2;
}

}  // namespace

PAYTOOL_COMMAND_HELP("iso",
                     "iso decode [--frame] [--telm [--master KEYHEX]] HEX | iso encode [--frame] N=VALUE...",
                     "decode: prints a message field by field (the hex from the argument or standard input).\n"
                     "encode: builds a message from fields (0 is the MTI) and prints it in hex.\n"
                     "  --frame          the message carries (decode) or gets (encode) the 4-digit length header\n"
                     "  --telm           decode: the dialect's view, field names and tagged elements\n"
                     "  --master KEYHEX  decode --telm: the master key, to show the logon keys' check values\n",
                     isoCommand);
