// The table of user-visible texts: lines "key=value", kept sorted without
// regard to case. Filled from the built-in tables and from language files
// of one format: a line per text, trimmed, "\n" for a line break, "#" or ";"
// starting a comment. The texts are bytes in the code page of the language
// loaded last (CodePage); the English table is plain ASCII. Texts may be
// asked for from any thread.
#pragma once

#include "Classes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The Windows code page a language's texts are written in, by its name as
// "FrontEnd.Language" holds it; 0, the system's ANSI code page, for a name
// the table does not know.
unsigned LanguageCodePage(std::string_view language);

class TLanguageManager {
public:
  void Clear() {
    const std::lock_guard<std::mutex> lock(lock_);
    lines_.clear();
  }
  // The code page of the texts; 0 for the system's ANSI code page.
  unsigned CodePage() const { return codePage_; }
  void SetCodePage(unsigned codePage) { codePage_ = codePage; }
  // The value of the first line whose key matches without regard to case.
  // A miss yields "<key>" and is stored, so it is answered from the table
  // next time.
  std::string GetText(std::string_view key);
  // Stores a "key=value" line in place of the one with the same key (same
  // case); a line without "=" is ignored.
  void SetLine(std::string_view line);
  // Reads lines from the stream's position to its end.
  void LoadFromStream(classlib::TStream& stream);
  // Errors, a missing file included, leave the table as it was.
  void LoadFromFile(const std::string& fileName);
#ifdef _WIN32
  // A data resource of the program; a missing one leaves the table as it was.
  void LoadFromResource(const std::string& name);
#endif

  // The table as it is; not while another thread may change it.
  const std::vector<std::string>& Lines() const { return lines_; }

  // The texts as they are now, for a thread that must not touch the
  // manager (it may be reset meanwhile): GetText's answers, in the code
  // page of the texts, without storing a miss.
  class TCopy {
  public:
    std::string GetText(std::string_view key) const;
    unsigned CodePage() const { return codePage_; }

  private:
    friend class TLanguageManager;
    std::vector<std::string> lines_;
    unsigned codePage_ = 0;
  };
  TCopy Copy();

  // One line of a language file as stored: trimmed, "\n" turned into CR LF;
  // empty for a line to skip (blank or comment).
  static std::string ParseLine(std::string_view raw);

private:
  void SetLineLocked(std::string_view line);
  // The same as SetLine of each in turn, in n log n time.
  void SetLines(std::vector<std::string> lines);

  std::mutex lock_;
  std::vector<std::string> lines_;
  std::atomic<unsigned> codePage_{0};
};
