// What the terminal puts on the wire, checked against the host dialect itself rather than against
// what acquirer-sim happens to accept: a host written by someone else from the same field table
// must read the terminal's purchase and advice the same way. A relay between the terminal and the
// acquirer keeps the bytes; the test decodes them with its own reading of the field table, checks
// every field's format and length, the tagged private data, the PIN block (decrypted under the
// PIN key the host issued) and the MAC over the packed message (computed here with OpenSSL under
// the MAC key the host issued), and has paytool's dialect view read the same frames.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "in_service.h"

namespace {

using paytest::contains;

// ---- the field table of the dialect, as an independent host reads it ----

struct Row {
  bool binary;
  size_t length;      // fixed length, or the maximum of a variable field
  int prefixDigits;   // 0 fixed, 2 LL, 3 LLL
};

Row rowOf(int field) {
  struct Range { int from, to; Row row; };
  static const Range kTable[] = {
      {0, 0, {false, 4, 0}},     {2, 2, {false, 19, 2}},    {3, 3, {false, 6, 0}},     {4, 6, {false, 12, 0}},
      {7, 7, {false, 10, 0}},    {8, 8, {false, 6, 0}},     {9, 10, {false, 8, 0}},    {11, 12, {false, 6, 0}},
      {13, 13, {false, 8, 0}},   {14, 14, {false, 4, 0}},   {15, 15, {false, 6, 0}},   {16, 18, {false, 4, 0}},
      {19, 23, {false, 3, 0}},   {24, 24, {false, 4, 0}},   {25, 26, {false, 2, 0}},   {27, 27, {false, 1, 0}},
      {28, 31, {false, 9, 0}},   {32, 33, {false, 11, 2}},  {34, 34, {false, 30, 2}},  {35, 35, {false, 37, 2}},
      {36, 36, {false, 104, 3}}, {37, 37, {false, 12, 0}},  {38, 38, {false, 6, 0}},   {39, 39, {false, 2, 0}},
      {40, 40, {false, 3, 0}},   {41, 41, {false, 8, 0}},   {42, 42, {false, 15, 0}},  {43, 43, {false, 40, 0}},
      {44, 44, {false, 999, 3}}, {45, 45, {false, 76, 2}},  {46, 48, {false, 999, 3}}, {49, 51, {false, 3, 0}},
      {52, 52, {true, 8, 0}},    {53, 53, {false, 99, 2}},  {54, 54, {false, 120, 3}}, {55, 63, {false, 999, 3}},
      {64, 64, {true, 8, 0}},
  };
  for (const Range& r : kTable)
    if (field >= r.from && field <= r.to) return r.row;
  return {false, 0, -1};
}

struct Decoded {
  std::map<int, std::string> fields;   // values without their length prefixes
  std::string error;                   // "" when the message is a well-formed message of the dialect
};

// One message (without its frame header), field by field.
Decoded decode(const std::string& m) {
  Decoded d;
  auto fail = [&d](const std::string& why) {
    d.error = why;
    return d;
  };
  if (m.size() < 12) return fail("shorter than an MTI and a bitmap");
  d.fields[0] = m.substr(0, 4);
  const unsigned char* bitmap = reinterpret_cast<const unsigned char*>(m.data()) + 4;
  if (bitmap[0] & 0x80) return fail("a secondary bitmap: the dialect has no field above 64");
  size_t at = 12;
  for (int field = 2; field <= 64; ++field) {
    if (!(bitmap[(field - 1) / 8] & (0x80 >> ((field - 1) % 8)))) continue;
    Row row = rowOf(field);
    size_t length = row.length;
    if (row.prefixDigits > 0) {
      if (at + row.prefixDigits > m.size()) return fail("field " + std::to_string(field) + ": prefix past the end");
      std::string prefix = m.substr(at, row.prefixDigits);
      for (char c : prefix)
        if (!std::isdigit(static_cast<unsigned char>(c)))
          return fail("field " + std::to_string(field) + ": prefix '" + prefix + "' is not digits");
      length = std::stoul(prefix);
      if (length > row.length)
        return fail("field " + std::to_string(field) + ": " + prefix + " over its maximum " + std::to_string(row.length));
      at += row.prefixDigits;
    }
    if (at + length > m.size()) return fail("field " + std::to_string(field) + ": runs past the end");
    std::string value = m.substr(at, length);
    if (!row.binary)
      for (unsigned char c : value)
        if (c < 0x20 || c > 0x7E) return fail("field " + std::to_string(field) + ": a text field with a byte " + std::to_string(c));
    d.fields[field] = value;
    at += length;
  }
  if (at != m.size()) return fail(std::to_string(m.size() - at) + " bytes after the last field");
  return d;
}

// Tagged elements: two digits of length, three of tag, the value; nothing between or after.
std::vector<std::pair<std::string, std::string>> elements(const std::string& text, std::string* error) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t at = 0;
  while (at < text.size()) {
    if (at + 5 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
      *error = "no element header at " + std::to_string(at);
      return out;
    }
    size_t n = std::stoul(text.substr(at, 2));
    if (n == 0 || at + 5 + n > text.size()) {
      *error = "element at " + std::to_string(at) + " of length " + std::to_string(n) + " does not fit";
      return out;
    }
    out.emplace_back(text.substr(at + 2, 3), text.substr(at + 5, n));
    at += 5 + n;
  }
  return out;
}

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// ---- the host's side of the keys, with OpenSSL ----

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string toHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// One 8-byte block under a 16-byte (two-key triple DES) key; a single DES key K is given as K|K.
std::string des(const std::string& key16, const std::string& block, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned char out[16];
  int n = 0;
  EVP_CipherInit_ex(ctx, EVP_des_ede_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key16.data()), nullptr,
                    encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_CipherUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(block.data()), 8);
  EVP_CIPHER_CTX_free(ctx);
  return std::string(reinterpret_cast<char*>(out), 8);
}

// ISO 9797-1 MAC algorithm 3, padding method 1 (zeros), two-key triple DES.
std::string retailMac(const std::string& key16, std::string data) {
  std::string k1 = key16.substr(0, 8), k2 = key16.substr(8, 8);
  if (data.empty() || data.size() % 8) data.append(8 - data.size() % 8, '\0');
  std::string chain(8, '\0');
  for (size_t i = 0; i < data.size(); i += 8) {
    for (int j = 0; j < 8; ++j) chain[j] ^= data[i + j];
    chain = des(k1 + k1, chain, true);
  }
  return des(k1 + k1, des(k2 + k2, chain, false), true);
}

// The clear ISO 9564 format 0 block of a PIN and a card number.
std::string pinBlock0(const std::string& pin, const std::string& pan) {
  std::string pinField = "0" + std::to_string(pin.size()) + pin;
  pinField.append(16 - pinField.size(), 'F');
  std::string panField = "0000" + pan.substr(pan.size() - 13, 12);
  std::string a = fromHex(pinField), b = fromHex(panField), out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(a[i] ^ b[i]);
  return out;
}

// ---- the relay that keeps what crosses the line ----

class Relay {
 public:
  explicit Relay(int hostPort) : hostPort_(hostPort) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    socklen_t len = sizeof addr;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0) return;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listen_);
  }
  // The frames that went one way ("terminal" to the host, or back), in order, headers included.
  std::vector<std::string> frames(bool fromTerminal) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Link& l : links_) {
      const std::string& s = fromTerminal ? l.up : l.down;
      for (size_t at = 0; at + 4 <= s.size();) {
        size_t n = allDigits(s.substr(at, 4)) ? std::stoul(s.substr(at, 4)) : s.size();
        out.push_back(s.substr(at, 4 + n));
        at += 4 + n;
      }
    }
    return out;
  }
  int port = 0;

 private:
  struct Link {
    int terminal, host;
    std::string up, down;
    bool open = true;
  };
  void run() {
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Link& l : links_)
          if (l.open) {
            fds.push_back({l.terminal, POLLIN, 0});
            fds.push_back({l.host, POLLIN, 0});
          }
      }
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int t = accept(listen_, nullptr, nullptr);
        int h = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(hostPort_));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        if (t >= 0 && connect(h, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          links_.push_back({t, h, "", ""});
        } else {
          if (t >= 0) close(t);
          close(h);
        }
      }
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (Link& l : links_) {
          if (!l.open || (fds[i].fd != l.terminal && fds[i].fd != l.host)) continue;
          bool up = fds[i].fd == l.terminal;
          char buf[4096];
          ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
          if (n <= 0) {
            close(l.terminal);
            close(l.host);
            l.open = false;
            break;
          }
          (up ? l.up : l.down).append(buf, static_cast<size_t>(n));
          ssize_t sent = send(up ? l.host : l.terminal, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
          (void)sent;
        }
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (Link& l : links_)
      if (l.open) {
        close(l.terminal);
        close(l.host);
      }
  }

  int hostPort_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Link> links_;
};

class HostDialect : public paytest::InService {
 protected:
  int port() override {
    relay = std::make_unique<Relay>(sim->port);
    return relay->port;
  }
  void TearDown() override {
    InService::TearDown();
    relay.reset();
  }
  // The working keys the host issued at the logon: MAC, PIN and data key, 16 bytes each.
  std::vector<std::string> issuedKeys() {
    std::string text;
    paytest::runCommand("/usr/bin/sqlite3", {ledgerPath(), "SELECT keys FROM terminal_keys WHERE terminal='12345678'"},
                        &text);
    if (text.size() < 2 + 96) return {};
    return {fromHex(text.substr(2, 32)), fromHex(text.substr(34, 32)), fromHex(text.substr(66, 32))};
  }
  // The frame the terminal sent with this MTI.
  std::string sent(const std::string& mti) {
    for (const std::string& f : relay->frames(true))
      if (f.size() > 8 && f.compare(4, 4, mti) == 0) return f;
    return "";
  }
  // paytool's dialect view of a frame: the field numbers it shows.
  std::set<int> paytoolFields(const std::string& frame, std::string* json) {
    paytest::runCommand(PAYTOOL_BINARY, {"iso", "decode", "--frame", "--telm", toHex(frame)}, json);
    std::set<int> shown;
    for (size_t at = json->find("\":{\"name\""); at != std::string::npos; at = json->find("\":{\"name\"", at + 1)) {
      size_t start = json->rfind('"', at - 1);
      shown.insert(std::stoi(json->substr(start + 1, at - start - 1)));
    }
    return shown;
  }

  std::unique_ptr<Relay> relay;
};

std::set<int> present(const Decoded& d) {
  std::set<int> s;
  for (const auto& [field, value] : d.fields) s.insert(field);
  return s;
}

TEST_F(HostDialect, PurchaseAndAdviceAsTheFieldTableSaysThem) {
  terminal.command(std::string("swipe ") + paytest::kDemoTrack2);
  ASSERT_FALSE(keys.waitFor("Choose a service").empty());
  keys.press("1");
  ASSERT_FALSE(keys.waitFor("Enter amount").empty());
  keys.type("120000");
  keys.press("ENTER");
  ASSERT_FALSE(keys.waitFor("Enter PIN").empty());
  keys.type(paytest::kDemoPin);
  keys.press("ENTER");
  ASSERT_TRUE(traced("customerMenu::result[0] join[0]", 20000)) << sim->log();

  std::vector<std::string> keySet = issuedKeys();
  ASSERT_EQ(keySet.size(), 3u);
  const std::string& macKey = keySet[0];
  const std::string& pinKey = keySet[1];

  // The purchase.
  std::string frame = sent("0200");
  ASSERT_FALSE(frame.empty());
  ASSERT_TRUE(allDigits(frame.substr(0, 4)));
  EXPECT_EQ(std::stoul(frame.substr(0, 4)), frame.size() - 4) << "frame header";
  std::string message = frame.substr(4);
  Decoded p = decode(message);
  ASSERT_EQ(p.error, "") << toHex(message);
  EXPECT_EQ(present(p), (std::set<int>{0, 2, 3, 4, 8, 11, 12, 13, 14, 34, 35, 41, 42, 48, 52, 64}));
  EXPECT_EQ(p.fields[0], "0200");
  EXPECT_EQ(p.fields[2], paytest::kDemoCard);
  EXPECT_EQ(message.substr(12, 2), "16") << "field 2's LL prefix";
  EXPECT_EQ(p.fields[3], "000000");
  EXPECT_EQ(p.fields[4], "000000120000");
  for (int f : {8, 11, 12}) EXPECT_TRUE(allDigits(p.fields[f]) && p.fields[f].size() == 6) << f << ": " << p.fields[f];
  EXPECT_TRUE(allDigits(p.fields[13]) && p.fields[13].compare(0, 2, "20") == 0) << p.fields[13];
  EXPECT_LE(std::stoi(p.fields[12].substr(0, 2)), 23);
  EXPECT_TRUE(std::stoi(p.fields[13].substr(4, 2)) >= 1 && std::stoi(p.fields[13].substr(4, 2)) <= 12);
  EXPECT_EQ(p.fields[14], "2912");
  EXPECT_EQ(p.fields[34], "G3D000000001");
  EXPECT_EQ(p.fields[35], paytest::kDemoTrack2) << "track 2 with '=' after the 16-digit number";
  EXPECT_EQ(p.fields[41], "12345678");
  EXPECT_EQ(p.fields[42], "123456789012345");
  std::string why;
  auto pav = elements(p.fields[48], &why);
  EXPECT_EQ(why, "");
  ASSERT_EQ(pav.size(), 1u) << p.fields[48];
  EXPECT_EQ(pav[0], std::make_pair(std::string("PAV"), std::string("G3QMR202206291002")));
  EXPECT_EQ(des(pinKey, p.fields[52], false), pinBlock0(paytest::kDemoPin, paytest::kDemoCard))
      << "the PIN block under the host's PIN key";
  EXPECT_EQ(toHex(p.fields[64]), toHex(retailMac(macKey, message.substr(0, message.size() - 8))))
      << "the MAC over the packed message";

  // The host's answer names the reference the advice must carry.
  std::vector<std::string> answers = relay->frames(false);
  ASSERT_GE(answers.size(), 1u);
  Decoded answer = decode(answers[0].substr(4));
  ASSERT_EQ(answer.error, "");
  ASSERT_EQ(answer.fields[39], "00");

  // The advice: the purchase's STAN kept, and the stored transaction named in its private data.
  frame = sent("0220");
  ASSERT_FALSE(frame.empty());
  message = frame.substr(4);
  Decoded a = decode(message);
  ASSERT_EQ(a.error, "") << toHex(message);
  EXPECT_EQ(present(a), (std::set<int>{0, 2, 3, 4, 8, 11, 12, 13, 34, 41, 42, 48, 64}));
  EXPECT_EQ(a.fields[2], paytest::kDemoCard);
  EXPECT_EQ(a.fields[3], "000000");
  EXPECT_EQ(a.fields[4], "000000120000");
  EXPECT_EQ(a.fields[11], p.fields[11]) << "an advice keeps the STAN";
  EXPECT_EQ(a.fields[8], p.fields[11]) << "the approved purchase is the last succeeded STAN";
  auto advised = elements(a.fields[48], &why);
  EXPECT_EQ(why, "");
  std::map<std::string, std::string> tags(advised.begin(), advised.end());
  EXPECT_EQ(advised.size(), 4u) << a.fields[48];
  EXPECT_EQ(tags["OTD"], p.fields[13] + p.fields[12]) << "the purchase's date and time";
  EXPECT_EQ(tags["OTS"], p.fields[11]);
  EXPECT_EQ(tags["OTR"], answer.fields[37]);
  EXPECT_EQ(tags["PAV"], "G3QMR202206291002");
  EXPECT_EQ(toHex(a.fields[64]), toHex(retailMac(macKey, message.substr(0, message.size() - 8))));

  // paytool's view of the dialect reads the same fields out of the same bytes.
  for (const char* mti : {"0200", "0220"}) {
    std::string json;
    std::set<int> shown = paytoolFields(sent(mti), &json);
    std::set<int> expected = present(decode(sent(mti).substr(4)));
    expected.erase(0);
    shown.erase(0);
    EXPECT_EQ(shown, expected) << json;
  }
}

// Every other request the services send, each read the same way: the fields the dialect lists for
// it, its private data elements, its PIN block and its MAC.
TEST_F(HostDialect, EveryServiceRequestAsTheFieldTableSaysIt) {
  using paytest::Step;
  const std::string card = paytest::kDemoTrack2;
  const std::vector<std::vector<Step>> services = {
      {{"Choose a service", "5"}, {"Enter PIN", "1234E"}},
      {{"Choose a service", "6"}, {"Bill ID", "912345610E"}, {"Payment ID", "12530260E"}, {"Enter PIN", "1234E"}},
      {{"Choose a service", "4"}, {"Direct top-up", "1"}, {"MCI", "1"}, {"20,000", "1"},
       {"Mobile number", "09121234567E"}, {"Confirm top-up", "E"}, {"Enter PIN", "1234E"}},
      {{"Choose a service", "4"}, {"Charge voucher", "2"}, {"Irancell", "2"}, {"20,000", "2"}, {"Enter PIN", "1234E"}},
      // No response code: the reversal leaves at once.
      {{"Choose a service", "1"}, {"Enter amount", "100805E"}, {"Enter PIN", "1234E"}},
  };
  for (const auto& steps : services) {
    ASSERT_EQ(walk(card, steps), "");
    keys.waitFor("Terminal: 12345678", 5000);   // the balance's result waits for a key
    press('C');
    ASSERT_TRUE(backToIdle());
  }
  std::vector<std::string> keySet = issuedKeys();
  ASSERT_EQ(keySet.size(), 3u);

  struct Expected {
    std::string processCode, amount;
    std::vector<std::pair<std::string, std::string>> elements;   // field 48; none: no field 48
  };
  const std::string pav = "G3QMR202206291002";
  const Expected financial[] = {
      {"310000", "000000000000", {}},
      {"170000", "000000125000", {{"BID", "912345610"}, {"BPI", "12530260"}, {"PAV", pav}}},
      {"180000", "000000020000", {{"EOC", "9914"}, {"TPN", "09121234567"}, {"PAV", pav}}},
      {"190000", "000000050000", {{"EOC", "9935"}, {"PAV", pav}}},
      {"000000", "000000100805", {{"PAV", pav}}},
  };
  std::vector<Decoded> sent;
  for (const std::string& frame : relay->frames(true)) {
    ASSERT_EQ(std::stoul(frame.substr(0, 4)), frame.size() - 4);
    std::string message = frame.substr(4);
    Decoded d = decode(message);
    ASSERT_EQ(d.error, "") << toHex(message);
    EXPECT_EQ(toHex(d.fields[64]), toHex(retailMac(keySet[0], message.substr(0, message.size() - 8))))
        << "MAC of a " << d.fields[0] << " " << d.fields[3];
    sent.push_back(d);
  }
  std::vector<Decoded> requests, reversals;
  for (const Decoded& d : sent) (d.fields.at(0) == "0200" ? requests : reversals).push_back(d);
  ASSERT_EQ(requests.size(), std::size(financial));
  for (size_t i = 0; i < requests.size(); ++i) {
    Decoded& d = requests[i];
    const Expected& e = financial[i];
    SCOPED_TRACE(e.processCode);
    std::set<int> fields = {0, 2, 3, 4, 8, 11, 12, 13, 14, 34, 35, 41, 42, 52, 64};
    if (!e.elements.empty()) fields.insert(48);
    EXPECT_EQ(present(d), fields);
    EXPECT_EQ(d.fields[3], e.processCode);
    EXPECT_EQ(d.fields[4], e.amount);
    EXPECT_EQ(d.fields[35], card);
    EXPECT_EQ(d.fields[14], "2912");
    EXPECT_EQ(des(keySet[1], d.fields[52], false), pinBlock0(paytest::kDemoPin, paytest::kDemoCard));
    std::string why;
    if (!e.elements.empty()) {
      EXPECT_EQ(elements(d.fields[48], &why), e.elements) << why;
    }
  }
  // Approved ones are advised; the one without a response code is reversed, naming it by its
  // date and time (12 characters) and STAN.
  ASSERT_EQ(reversals.size(), 4u) << "three advices and a reversal";
  Decoded& reversal = reversals.back();
  const Decoded& reversed = requests.back();
  EXPECT_EQ(reversal.fields[0], "0400");
  EXPECT_EQ(present(reversal), (std::set<int>{0, 2, 3, 4, 8, 11, 12, 13, 34, 41, 42, 48, 64}));
  EXPECT_EQ(reversal.fields[4], "000000100805");
  EXPECT_EQ(reversal.fields[11], reversed.fields.at(11));
  std::string why;
  auto tags = elements(reversal.fields[48], &why);
  EXPECT_EQ(why, "");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"OTD", reversed.fields.at(13).substr(2) + reversed.fields.at(12)}, {"OTS", reversed.fields.at(11)}, {"PAV", pav}};
  EXPECT_EQ(tags, expected);
}

}  // namespace
