// Growth of readers with the size of one input: an XML element with many
// attributes, a playlist entry of the own format with many bookmarks listed
// latest first, the same with its file line repeated before each bookmark
// (a list saved with doublets allowed, read with them off), and a language
// file of many lines. Prints the time per item at a small and a large size
// (the fastest of several reads each) and their ratio: 1 means linear
// growth.
//
//   reader_growth_bench
#include "Classes.h"
#include "LanguageManager.h"
#include "OtherGlobalVars.h"
#include "PlayListBase.h"
#include "XMLPrefs.h"
#include "XMLTree.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

class TBenchList : public TPlayListBase {
public:
  TBenchList() {
    prefs_.Root = std::make_unique<TXMLNode>("APP");
    Settings().WriteString("Last.PlayListIdx", "-1");
  }
  TXMLPrefs Settings() const override { return TXMLPrefs(prefs_.Root.get()); }

private:
  TXMLTree prefs_;
};

std::string Attributes(int count) {
  std::string text = "<?xml version=\"1.0\"?>\r\n<FILE";
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return text + "/>\r\n";
}

std::string Bookmarks(int count) {
  std::string text = "http://host/stream\r\n>N stream\r\n";
  for (int i = count; i > 0; --i) {
    const std::int64_t position = static_cast<std::int64_t>(i) * 10000000;
    text += ">B " + TimeToStr(position) + " mark " + std::to_string(i) + "\r\n";
  }
  return text;
}

std::string RepeatedFileLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::int64_t position = static_cast<std::int64_t>(i) * 10000000;
    text += "http://host/stream\r\n>N stream\r\n>B " + TimeToStr(position) + " mark " + std::to_string(i) + "\r\n\r\n";
  }
  return text;
}

// Keys in a scattered order, so that each lands anywhere in the table.
std::string LanguageLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int key = static_cast<int>((static_cast<long long>(i) * 7919) % count);
    text += "Key." + std::to_string(key) + "=Text " + std::to_string(i) + "\r\n";
  }
  return text;
}

// The bookmarks of a list's one entry.
std::size_t BookmarksRead(const std::string& text) {
  TBenchList list;
  list.ReadKZP(text, "");
  return list.Count() == 1 ? list.Entries[0]->Bookmarks.size() : 0;
}

// Seconds per item of the fastest of rounds reads of the text (the first
// reads of a size also pay for the memory the process takes).
template <typename Read>
double PerItem(const std::string& text, int items, int rounds, Read read) {
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    if (read(text) != static_cast<std::size_t>(items)) std::fprintf(stderr, "a read lost items\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r == 0 || seconds < best) best = seconds;
  }
  return best / items;
}

template <typename Make, typename Read>
void Row(const char* what, int small, int large, Make make, Read read) {
  const std::string a = make(small), b = make(large);
  const double x = PerItem(a, small, 20, read), y = PerItem(b, large, 5, read);
  std::printf("%-34s %7d %9.3f us %7d %9.3f us %7.2fx\n", what, small, x * 1e6, large, y * 1e6, x > 0 ? y / x : 0);
}

} // namespace

int main() {
#ifdef __GLIBC__
  // Memory once taken stays with the process, so that the fastest read of
  // a large input measures the reader rather than the system's page faults.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
#endif
  NameSeparator = " - ";
  std::printf("%-34s %7s %12s %7s %12s %8s\n", "per item", "small", "", "large", "", "ratio");
  Row("XML: attributes of one element", 4000, 64000, Attributes, [](const std::string& text) {
    classlib::TMemoryStream stream(text);
    TXMLTree tree;
    tree.LoadFromStream(stream);
    return tree.Root ? tree.Root->Attrs.size() : 0;
  });
  Row("playlist: bookmarks, latest first", 2000, 32000, Bookmarks, BookmarksRead);
  Row("playlist: bookmarks, file repeated", 2000, 32000, RepeatedFileLines, BookmarksRead);
  Row("language file: lines", 5000, 80000, LanguageLines, [](const std::string& text) {
    classlib::TMemoryStream stream(text);
    TLanguageManager lang;
    lang.LoadFromStream(stream);
    return lang.Lines().size();
  });
  return 0;
}
