// An INI document in memory: sections and keys in file order, comment lines kept where they stood.
// Shared by the SDK's INI service and by device.ini. Saving is atomic (core/atomic_file.h): a power
// cut leaves the old file or the new one, never a mix.
#ifndef TERMSDK_INI_INI_FILE_H
#define TERMSDK_INI_INI_FILE_H

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/atomic_file.h"

namespace termsdk {

class IniFile {
 public:
  // Parses a file from the host file system. A missing file gives an empty document; lines that
  // are neither a section, a key nor a comment are reported through malformedLines() and dropped.
  static IniFile load(const std::string& hostPath);
  static IniFile parse(const std::string& text);
  // The whole file; nothing when it does not exist or cannot be read.
  static std::optional<std::string> readText(const std::string& hostPath);
  // True for a text no INI file of the terminal can be: a byte that is not text (NUL, or a control
  // character other than tab, CR and LF), or lines that are no INI lines without a single section. Such a file is
  // damaged, not merely edited by hand, and must not be read as an empty one and written back.
  static bool isDamagedText(const std::string& text);
  // The same judgement on a text already parsed into ini, so that a load parses once.
  static bool isDamagedText(const std::string& text, const IniFile& ini);
  std::string serialize() const;
  // device.ini is the bench's, not the terminal's storage: its saves are FileHome::Bench.
  bool saveAtomically(const std::string& hostPath, FileHome home = FileHome::Terminal) const;

  // A change from one text of a file to another that may be written over the old bytes: the same
  // length, and every byte that differs inside one disk sector. A power cut during that write
  // leaves the sector old or new (a disk writes a sector whole), so the file is the old text or the
  // new one, as the atomic rewrite guarantees, for one sync instead of two and no new file.
  struct InPlaceChange {
    size_t offset = 0;
    std::string bytes;      // the new text there
    std::string previous;   // the old text there, put back when the write fails part way
  };
  static constexpr size_t kSectorBytes = 512;
  static std::optional<InPlaceChange> inPlaceChange(const std::string& before, const std::string& after);
  // Writes the change over the file and syncs its data; false when the file is not writable or a
  // write or the sync failed (the caller then rewrites the whole file). A write refused part way
  // (a full or failing disk) puts the old bytes back, so the file is never left half changed.
  static bool writeInPlace(const std::string& hostPath, const InPlaceChange& change);

  int sectionCount() const { return static_cast<int>(sections_.size()); }
  const std::string* sectionName(int index) const;
  bool hasSection(const std::string& section) const;
  int keyCount(const std::string& section) const;          // -1 when the section is missing
  const std::string* keyName(const std::string& section, int index) const;
  std::optional<std::string> value(const std::string& section, const std::string& key) const;
  bool hasKey(const std::string& section, const std::string& key) const;

  // True for a section name, key or value that a file can hold: no line break, no NUL and no
  // other control byte the loader takes for damage (tab is text). The writers below refuse any
  // other text and leave the document as it was, so no caller can add a line to a file (a key or
  // section of its own choosing) or make it unreadable.
  static bool isWritableText(const std::string& text);

  // The writers: false, nothing changed, for a text isWritableText refuses.
  bool addSection(const std::string& section);              // false also when it exists already
  bool addKey(const std::string& section, const std::string& key);   // empty value
  // Sets an existing key's value; false when the section or the key is missing.
  bool setValue(const std::string& section, const std::string& key, const std::string& value);
  // Sets a value, creating the section and the key when missing.
  bool put(const std::string& section, const std::string& key, const std::string& value);
  bool removeKey(const std::string& section, const std::string& key);
  bool removeSection(const std::string& section);

  const std::vector<int>& malformedLines() const { return malformed_; }

 private:
  struct Line {
    bool isKey = false;
    std::string key;     // the key name when isKey
    std::string text;    // the value when isKey, else the raw comment or blank line
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  Section* find(const std::string& section);
  const Section* find(const std::string& section) const;
  Line* findKey(Section& s, const std::string& key);

  void reindex();

  std::vector<Line> preamble_;        // comments before the first section
  std::vector<Section> sections_;
  // Section name to its place in sections_: the message tables have hundreds of sections.
  std::unordered_map<std::string, size_t> index_;
  std::vector<int> malformed_;        // 1-based line numbers
};

}  // namespace termsdk

#endif
