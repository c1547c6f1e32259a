/*
 * Writes small list files into a temporary directory and checks which names ReadListFile hands to
 * its callback, in order, and that a file that is not there makes it return false.
 */
#include "ListFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  // True is expected for each table case, so a list cut short by a bad line still counts as read,
  // and the names before that line have been delivered.
  EXPECT_TRUE(ReadListFile(path, [&](const std::string& name) { names.push_back(name); }));
  return names;
}

} // namespace

TEST(ListFile, NamesOneALineUntilALineThatCannotBeOne) {
  testsupport::TTempDir dir("list_file");
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"lines with and without a carriage return, blank ones passed over",
       "a.avi\r\n\r\nsub\\b.avi\n\nc d.avi", {"a.avi", "sub\\b.avi", "c d.avi"}},
      {"a name of 259 bytes", std::string(259, 'n') + "\r\nz.avi\n", {std::string(259, 'n'), "z.avi"}},
      {"a longer line ends the list", "a.avi\n" + std::string(260, 'n') + "\nz.avi\n", {"a.avi"}},
      {"a control character ends the list", "a.avi\nb\x01.avi\nz.avi\n", {"a.avi"}},
      {"2 MB without a line feed", std::string(2 << 20, 'x'), {}},
      {"2 MB of zero bytes", std::string(2 << 20, '\0'), {}},
  };
  // The trace names the failing case, since they share one assertion.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(dir / "list.txt", c.text);
    EXPECT_EQ(Names(dir / "list.txt"), c.names);
  }
  EXPECT_FALSE(ReadListFile(dir / "missing.txt", [](const std::string&) {}));
}
