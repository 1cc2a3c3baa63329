#include "printer/tickets.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/atomic_file.h"
#include "core/private_files.h"
#include "core/terminal.h"
#include "display/png.h"
#include "display/reading_order.h"
#include "headless/control.h"

namespace termsdk::printer {
namespace {

// The list only serves the control socket; a terminal left printing for days keeps the newest.
constexpr size_t kListedTickets = 1000;

struct Ticket {
  int id = 0;
  std::string text;
  std::vector<std::string> pngs;  // terminal-root relative
};

struct Store {
  std::mutex lock;
  int lastId = -1;  // -1: the folder was not read yet
  std::deque<Ticket> tickets;
  size_t pagesPrinted = 0;   // every page since start, the dropped tickets' too
  size_t pagesDropped = 0;   // the pages of the tickets the list dropped
};

Store& store() {
  static Store s;
  return s;
}

// The highest ticket number in the printer folder, so a restart never overwrites a ticket.
int highestNumberOnDisk(const std::filesystem::path& folder) {
  int highest = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    size_t digits = 0;
    while (digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits >= 4 && digits < name.size() && (name[digits] == '.' || name[digits] == '-'))
      highest = std::max(highest, std::stoi(name.substr(0, digits)));
  }
  return highest;
}

std::string numbered(int id, const char* suffix) {
  char name[48];
  std::snprintf(name, sizeof name, "printer/%04d%s", id, suffix);
  return name;
}

// Registered before main runs: the control socket answers "tickets" from this list.
[[maybe_unused]] const bool kRegistered = (control::setTicketsSource(&ticketsJson), true);

}  // namespace

bool saveTicket(const std::vector<Line>& lines, std::string* error) {
  Store& s = store();
  const std::filesystem::path root(options().root);
  makePrivateFolders((root / "printer").string());

  int id;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.lastId < 0) s.lastId = highestNumberOnDisk(root / "printer");
    id = ++s.lastId;
  }

  Ticket ticket;
  ticket.id = id;
  for (const Line& line : lines) ticket.text += line.text + "\n";

  const std::vector<PageSpan> pages = paginate(lines);
  for (size_t p = 0; p < pages.size(); ++p) {
    std::string name = pages.size() == 1 ? numbered(id, ".png")
                                         : numbered(id, ("-" + std::to_string(p + 1) + ".png").c_str());
    if (!writeBilevelPng((root / name).string(), kRollWidthDots, pages[p].heightDots,
                         renderPage(lines, pages[p]), error))
      return false;
    ticket.pngs.push_back(name);
  }

  // The transcript beside the images: the bench's paper, not the terminal's storage, and not synced.
  const std::string textName = numbered(id, ".txt");
  FileWrite how;
  how.home = FileHome::Bench;
  how.durable = false;
  how.ticket = true;
  if (!writeFileAtomically((root / textName).string(), ticket.text, how)) {
    if (error) *error = "cannot write " + textName;
    return false;
  }

  std::lock_guard<std::mutex> guard(s.lock);
  s.pagesPrinted += ticket.pngs.size();
  s.tickets.push_back(std::move(ticket));
  if (s.tickets.size() > kListedTickets) {
    s.pagesDropped += s.tickets.front().pngs.size();
    s.tickets.pop_front();
  }
  return true;
}

namespace {

// A ticket's lines, each turned into reading order.
std::string readingText(const std::string& ticket) {
  std::string out;
  for (size_t at = 0; at < ticket.size();) {
    size_t end = ticket.find('\n', at);
    if (end == std::string::npos) end = ticket.size();
    out += text::readingOrder(ticket.substr(at, end - at));
    if (end < ticket.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string ticketsJson(bool readingOrder) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  std::string out = "[";
  for (const Ticket& t : s.tickets) {
    if (out.size() > 1) out += ",";
    out += "{\"id\":" + std::to_string(t.id) + ",\"text\":\"" + jsonEscape(readingOrder ? readingText(t.text) : t.text) +
           "\",\"png\":\"" +
           jsonEscape(t.pngs.empty() ? std::string() : t.pngs.front()) + "\"";
    if (t.pngs.size() > 1) {
      out += ",\"pages\":[";
      for (size_t i = 0; i < t.pngs.size(); ++i) out += (i ? ",\"" : "\"") + jsonEscape(t.pngs[i]) + "\"";
      out += "]";
    }
    out += "}";
  }
  return out + "]";
}

std::vector<std::string> printedPages(size_t first) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  std::vector<std::string> pages;
  size_t index = s.pagesDropped;
  for (const Ticket& t : s.tickets)
    for (const std::string& png : t.pngs)
      if (index++ >= first) pages.push_back(png);
  return pages;
}

size_t printedPageCount() {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.pagesPrinted;
}

}  // namespace termsdk::printer
