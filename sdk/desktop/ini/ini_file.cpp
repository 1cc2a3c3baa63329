/*
 * Reads, edits and writes the terminal's INI files while keeping their comments and line order.
 * parse turns text into a preamble (lines before the first section) and a list of sections, each a
 * list of key and non-key lines, with index_ mapping a section name to its position; serialize
 * writes that model back out. Each edit keeps index_ in step with sections_, calling reindex
 * whenever positions shift. A change can be saved by a whole atomic rewrite, or, when
 * inPlaceChange finds that it fits in one sector, by writeInPlace overwriting just the changed
 * bytes.
 */
#include "ini/ini_file.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/io_counts.h"

namespace termsdk {
namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

// A missing or unreadable file gives the same empty result as an empty file; readText is the call
// that tells them apart.
IniFile IniFile::load(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return IniFile();
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

std::optional<std::string> IniFile::readText(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

namespace {

// A byte no INI text of the terminal holds: NUL and the control characters, tab and the two line
// ends apart.
bool isForeignByte(unsigned char c) { return c < 0x20 && c != '\t' && c != '\r' && c != '\n'; }

}  // namespace

bool IniFile::isDamagedText(const std::string& text) {
  for (unsigned char c : text)
    if (isForeignByte(c)) return true;
  // A file is taken as damaged only when nothing in it parsed as a section and at least one line
  // was malformed, so a file of comments alone, or one good section followed by junk, still
  // passes.
  return isDamagedText(text, parse(text));
}

bool IniFile::isDamagedText(const std::string& text, const IniFile& ini) {
  for (unsigned char c : text)
    if (isForeignByte(c)) return true;
  return ini.sections_.empty() && !ini.malformed_.empty();
}

// Rejecting line ends keeps a section, key or value from splitting into extra lines when
// serialized.
bool IniFile::isWritableText(const std::string& text) {
  for (unsigned char c : text)
    if (c == '\r' || c == '\n' || isForeignByte(c)) return false;
  return true;
}

IniFile IniFile::parse(const std::string& text) {
  IniFile ini;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = trim(raw);
    // Comments and blank lines before the first section go to the preamble, later ones into the
    // current section, so serialize puts them back in the same place.
    std::vector<Line>& target = ini.sections_.empty() ? ini.preamble_ : ini.sections_.back().lines;
    if (line.empty() || line[0] == ';' || line[0] == '#') {
      target.push_back({false, "", line});
      continue;
    }
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string::npos) {
        ini.malformed_.push_back(lineNo);
        continue;
      }
      // Only the text up to the first ']' counts; anything after it is dropped, and an empty name
      // from "[]" is kept as a section.
      std::string name = trim(line.substr(1, close - 1));
      if (ini.find(name) == nullptr) {
        ini.sections_.push_back({name, {}});
        ini.index_[name] = ini.sections_.size() - 1;
      } else {
        // A repeated section continues the first one: move it to the end so keys land in it.
        for (size_t i = 0; i < ini.sections_.size(); ++i) {
          if (ini.sections_[i].name == name) {
            Section s = std::move(ini.sections_[i]);
            ini.sections_.erase(ini.sections_.begin() + static_cast<long>(i));
            ini.sections_.push_back(std::move(s));
            ini.reindex();
            break;
          }
        }
      }
      continue;
    }
    size_t eq = line.find('=');
    // A key line with no section yet to hold it counts as malformed, like a line without '='.
    if (eq == std::string::npos || ini.sections_.empty()) {
      ini.malformed_.push_back(lineNo);
      continue;
    }
    std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    if (key.empty()) {
      ini.malformed_.push_back(lineNo);
      continue;
    }
    Section& s = ini.sections_.back();
    // The first occurrence keeps its position but takes the last value, so a parsed section never
    // holds two lines with the same key.
    if (Line* existing = ini.findKey(s, key)) {
      existing->text = value;   // the last of repeated keys wins
    } else {
      s.lines.push_back({true, key, value});
    }
  }
  return ini;
}

// Output is normalised: each line trimmed, keys written as key=value with no blanks, and every
// line ended by a single "\n".
std::string IniFile::serialize() const {
  std::string out;
  for (const auto& l : preamble_) out += l.text + "\n";
  for (const auto& s : sections_) {
    out += "[" + s.name + "]\n";
    for (const auto& l : s.lines) {
      out += l.isKey ? l.key + "=" + l.text + "\n" : l.text + "\n";
    }
  }
  return out;
}

bool IniFile::saveAtomically(const std::string& hostPath, FileHome home) const {
  // A file made read-only is not replaced: the rename would ignore its mode (and so would an owner
  // with every right), and a read-only settings file must keep what it says.
  struct stat target;
  // A target that cannot be stat'ed, as when it does not exist yet, is written normally.
  if (::stat(hostPath.c_str(), &target) == 0 && (target.st_mode & S_IWUSR) == 0) return false;
  FileWrite how;
  how.home = home;
  return writeFileAtomically(hostPath, serialize(), how);
}

std::optional<IniFile::InPlaceChange> IniFile::inPlaceChange(const std::string& before, const std::string& after) {
  if (before.size() != after.size() || before == after) return std::nullopt;
  size_t first = 0;
  while (before[first] == after[first]) ++first;
  size_t last = before.size() - 1;
  while (before[last] == after[last]) --last;
  if (first / kSectorBytes != last / kSectorBytes) return std::nullopt;
  return InPlaceChange{first, after.substr(first, last - first + 1), before.substr(first, last - first + 1)};
}

bool IniFile::writeInPlace(const std::string& hostPath, const InPlaceChange& change) {
  // Opening without O_CREAT makes a missing file fail instead of creating a partial one.
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The same rule as the rewrite: a file made read-only keeps what it says, whoever asks.
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && (st.st_mode & S_IWUSR) != 0 && S_ISREG(st.st_mode);
  if (ok) {
    const off_t at = static_cast<off_t>(change.offset);
    ssize_t n = ::pwrite(fd, change.bytes.data(), change.bytes.size(), at);
    // The size and the folder do not change: the data alone needs to reach the disk.
    ok = n == static_cast<ssize_t>(change.bytes.size()) && io::dataSync(fd) == 0;
    // After a short write or a failed sync, only the n bytes that went in are written back from
    // previous.
    if (!ok && n > 0) {
      ssize_t undone = ::pwrite(fd, change.previous.data(), static_cast<size_t>(n), at);
      (void)undone;   // best effort: the bytes that went in can go back the same way
    }
  }
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// Positions shift whenever a section is erased or moved, so the whole name-to-position map is
// rebuilt.
void IniFile::reindex() {
  index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) index_[sections_[i].name] = i;
}

IniFile::Section* IniFile::find(const std::string& section) {
  auto at = index_.find(section);
  return at == index_.end() ? nullptr : &sections_[at->second];
}

const IniFile::Section* IniFile::find(const std::string& section) const {
  auto at = index_.find(section);
  return at == index_.end() ? nullptr : &sections_[at->second];
}

IniFile::Line* IniFile::findKey(Section& s, const std::string& key) {
  for (auto& l : s.lines)
    if (l.isKey && l.key == key) return &l;
  return nullptr;
}

const std::string* IniFile::sectionName(int index) const {
  if (index < 0 || index >= sectionCount()) return nullptr;
  return &sections_[static_cast<size_t>(index)].name;
}

bool IniFile::hasSection(const std::string& section) const { return find(section) != nullptr; }

// A missing section gives -1, unlike an empty one, which gives 0; comment lines are not counted.
int IniFile::keyCount(const std::string& section) const {
  const Section* s = find(section);
  if (!s) return -1;
  int n = 0;
  for (const auto& l : s->lines) n += l.isKey ? 1 : 0;
  return n;
}

// The index counts key lines only, in file order, so it matches keyCount.
const std::string* IniFile::keyName(const std::string& section, int index) const {
  const Section* s = find(section);
  if (!s || index < 0) return nullptr;
  int n = 0;
  for (const auto& l : s->lines) {
    if (!l.isKey) continue;
    if (n++ == index) return &l.key;
  }
  return nullptr;
}

std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const {
  const Section* s = find(section);
  if (!s) return std::nullopt;
  for (const auto& l : s->lines)
    if (l.isKey && l.key == key) return l.text;
  return std::nullopt;
}

bool IniFile::hasKey(const std::string& section, const std::string& key) const {
  return value(section, key).has_value();
}

bool IniFile::addSection(const std::string& section) {
  if (!isWritableText(section) || find(section)) return false;
  sections_.push_back({section, {}});
  index_[section] = sections_.size() - 1;
  return true;
}

bool IniFile::addKey(const std::string& section, const std::string& key) {
  if (!isWritableText(key)) return false;
  Section* s = find(section);
  if (!s) return false;
  // Adding a key that already exists empties its value and still reports success.
  if (Line* l = findKey(*s, key)) {
    l->text.clear();
    return true;
  }
  s->lines.push_back({true, key, ""});
  return true;
}

// Only an existing key in an existing section is changed; put is the call that creates either.
bool IniFile::setValue(const std::string& section, const std::string& key, const std::string& value) {
  if (!isWritableText(value)) return false;
  Section* s = find(section);
  if (!s) return false;
  Line* l = findKey(*s, key);
  if (!l) return false;
  l->text = value;
  return true;
}

bool IniFile::put(const std::string& section, const std::string& key, const std::string& value) {
  if (!isWritableText(section) || !isWritableText(key) || !isWritableText(value)) return false;
  // The result is ignored: with the name already checked as writable, addSection fails only when
  // the section exists, so find below never returns null.
  addSection(section);
  Section* s = find(section);
  if (Line* l = findKey(*s, key)) {
    l->text = value;
  } else {
    s->lines.push_back({true, key, value});
  }
  return true;
}

// Only the key line goes; comments around it stay.
bool IniFile::removeKey(const std::string& section, const std::string& key) {
  Section* s = find(section);
  if (!s) return false;
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
    if (it->isKey && it->key == key) {
      s->lines.erase(it);
      return true;
    }
  }
  return false;
}

bool IniFile::removeSection(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (it->name == section) {
      sections_.erase(it);
      reindex();
      return true;
    }
  }
  return false;
}

}  // namespace termsdk
