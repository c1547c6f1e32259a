// The playlist report over MP3s made by lame whose names and tags hold
// markup and template fields, from the built-in page and from templates.
#include "Classes.h"
#include "MediaInfo.h"
#include "ReportWriter.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The directory macro and "/" are adjacent literals and join at compile time, before the name is
// added.
std::string Fixture(const std::string& name) { return testsupport::HostPath(REPORT_FIXTURES_DIR "/" + name); }

// The names hold an ampersand, quotes and template fields on purpose, since a name must reach the
// report as text and never be taken for markup or a marker. The order is the order of the rows
// expected below.
const std::vector<std::string> Files = {Fixture("Rock & Roll %FullPath%.mp3"), Fixture("plain.mp3"),
                                        Fixture("%EntryEnd% 'quoted'.mp3")};

// Fixed texts for all that would otherwise vary, so whole reports can be compared. Keys other than
// the three time units come back as themselves, and the version holds "<7>" to show whether a
// value was escaped.
TReportContext Context() {
  TReportContext c;
  c.Services.Text = [](std::string_view key) {
    return key == "Info.Hour" ? "h" : key == "Info.Min" ? "min" : key == "Info.Sec" ? "sec" : std::string(key);
  };
  c.DateText = "15/12/2026 (00:42)";
  c.VersionText = "2.1.<7>";
  return c;
}

const std::string Utf8Mark = "\xEF\xBB\xBF";

// Moves on by one character after a hit, so overlapping hits count too.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Report : public testing::Test {
protected:
  // The totals live outside the fixture and outlast a test, so each test starts them from 0.
  Report() : dir_("report") {
    ReportTotalSize = 0;
    ReportTotalDuration = 0;
  }
  // The report of the files from a template file holding the text.
  std::string FromTemplate(const std::string& text, const std::vector<std::string>& files = Files) {
    // Writes the same two files on each call, so one test can run many templates in turn. The
    // byte-order mark is checked here and cut off, which leaves the callers to compare the bare
    // text.
    testsupport::WriteFile(dir_ / "t.txt", text);
    SaveReport(dir_ / "out", dir_ / "t.txt", files, Context());
    const std::string report = testsupport::ReadFile(dir_ / "out");
    EXPECT_TRUE(report.starts_with(Utf8Mark)) << report;
    return report.substr(Utf8Mark.size());
  }
  testsupport::TTempDir dir_;
};

TEST_F(Report, BuiltInPageEscapesNamesAndTagsOneRowEach) {
  TReportContext context = Context();
  std::vector<int> progress;
  context.Progress = [&progress](int i) { progress.push_back(i); };
  testsupport::WriteFile(dir_ / "out.htm", "old report");
  // The template does not exist, which selects the built-in page. The target already holds text
  // that must be gone afterwards.
  SaveReport(dir_ / "out.htm", dir_ / "missing.txt", Files, context);
  const std::string html = testsupport::ReadFile(dir_ / "out.htm");
  EXPECT_TRUE(html.starts_with(Utf8Mark + "<HTML>"));
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));

  EXPECT_EQ(html.find("old report"), std::string::npos);
  EXPECT_NE(html.find("<TITLE>KZ report</TITLE>"), std::string::npos);
  EXPECT_EQ(Count(html, "<TR"), 4) << "the header row and one row per entry";
  // Three entries with seven cells each; the header row adds none. A name or tag that closed a
  // cell early would upset this count or the next one.
  EXPECT_EQ(Count(html, "<TD"), 21);
  EXPECT_EQ(Count(html, "</TD>"), 21) << "no value closes a cell";
  EXPECT_EQ(Count(html, "<script>"), 0);
  EXPECT_EQ(html.find(REPORT_FIXTURES_DIR), std::string::npos) << "a field in a name is not expanded";
  EXPECT_TRUE(html.ends_with("</TABLE></CENTER></BODY></HTML>"));

  // A cell matches only while it holds no "<", so an unescaped tag in any value makes its row fail
  // and the row count below drop under 3. The groups kept are the colour, the number, the file
  // name and the tag text.
  const std::regex row("<TR bgcolor=\"(#[0-9A-F]+)\"><TD bgcolor=\"#CCCCCC\">(\\d+)</TD><TD>([^<]*)</TD><TD>[^<]*</TD>"
                       "<TD>([^<]*)</TD>(<TD>[^<]*</TD>){3}</TR>\r\n");
  std::vector<std::vector<std::string>> rows;
  for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it)
    rows.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4]});
  ASSERT_EQ(rows.size(), 3u);
  // Row colours alternate, #EEFFFF for odd rows and #FFFFEE for even ones. The file name and the
  // tags are both escaped, yet %FullPath% stays as it is because inserted values are not searched
  // for fields again.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"#EEFFFF", "1", "Rock &amp; Roll %FullPath%.mp3 (MP3) MT:(A)",
                                               "A &amp; B &quot;q&quot; / &lt;/TD&gt;&lt;script&gt;alert(1)&lt;/script&gt;"}));
  EXPECT_EQ(rows[1][0], "#FFFFEE");
  EXPECT_EQ(rows[1][1], "2");
  EXPECT_EQ(rows[2], (std::vector<std::string>{"#EEFFFF", "3", "%EntryEnd% &#39;quoted&#39;.mp3 (MP3) MT:(A)",
                                               "x&lt;y&gt;z / %Size% %EntryStart%"}));
  std::int64_t bytes = 0;
  for (const std::string& f : Files) bytes += testsupport::ReadFile(f).size();
  EXPECT_EQ(ReportTotalSize, bytes);
  // Only a lower bound: three times 20'000'000 less a margin of 10'000'000, so the sum must exceed
  // 50'000'000.
  EXPECT_GT(ReportTotalDuration, 3 * 2 * 10'000'000 - 10'000'000);
}

TEST_F(Report, TemplatePiecesAndFields) {
  // The piece between %EntryStart% and %EntryEnd% is repeated for each file and the rest appears
  // once, so the first template gives "1:...;2:...;" inside one pair of brackets. With no files
  // the piece vanishes and the totals read 0. A start marker without an end is just removed, and
  // an end marker before the start stays as text.
  const struct {
    const char* templ;
    std::vector<std::string> files;
    std::string report;
  } cases[] = {
      // The title line goes; lower-case fields are replaced; the values of a
      // text template keep their characters.
      {"My report (*.txt)\n[%EntryStart%%no%:%CellColor%:%FileName%;%EntryEnd%] %TotalFilesNumber% %LastUpdate% %kzversion%",
       {Files[0], Files[1]},
       "[1:#EEFFFF:Rock & Roll %FullPath%.mp3;2:#FFFFEE:plain.mp3;] 2 15/12/2026 (00:42) 2.1.<7>"},
      {"Title\n%EntryStart%%No%%EntryEnd%|%TotalFilesNumber%|%TotalSize%|%TotalDuration%", {}, "|0|0 Byte(s)|0 sec"},
      // Missing markers cut nothing of the user's text.
      {"Title\nNo markers here: %TotalFilesNumber%", {Files[1]}, "No markers here: 1"},
      {"Title\nHead %EntryStart%rest %TotalFilesNumber%", {Files[1]}, "Head rest 1"},
      {"Title\n%EntryEnd% before start %EntryStart%x", {Files[1]}, "%EntryEnd% before start x"},
      {"Only a title", {Files[1]}, ""},
      // A header holding "<html" in any case makes values escaped.
      {"Web\n<Html>%EntryStart%%FileName%%EntryEnd%</html>", {Files[0]}, "<Html>Rock &amp; Roll %FullPath%.mp3</html>"},
  };
  for (const auto& c : cases) {
    ReportTotalSize = 0;
    EXPECT_EQ(FromTemplate(c.templ, c.files), c.report) << c.templ;
  }
}

// The report is UTF-8 whatever the system's code page: the language's texts
// (UTF-8) as they are, a template in UTF-8 (with or without a byte-order
// mark) as it is, a template in the system's code page converted.
TEST_F(Report, LanguageTextsAndTheTemplateInOneEncoding) {
  const std::string body = " %EntryStart%%FileName% %VideoDurationText%;%EntryEnd%%TotalDuration%";
  // The first literal is split after \xE9 because the following "e" is a hex digit and would
  // become part of the escape. In the last row \xC3 is followed by "n", which cannot continue a
  // UTF-8 sequence, so the whole template has to be read in the code page.
  const struct {
    const char* name;
    std::string file;
    std::string title, shown;
  } cases[] = {
      {"code page", "Title \xE9\r\nDur\xE9" "e" + body, "Title é", "Durée"},
      {"UTF-8 after a byte-order mark", Utf8Mark + "Title é\nDurée" + body, "Title é", "Durée"},
      {"UTF-8", "Title é\nДлительность" + body, "Title é", "Длительность"},
      {"ASCII after a byte-order mark", Utf8Mark + "Title\nLength" + body, "Title", "Length"},
      // Bytes that only look like the start of UTF-8 are the code page's.
      {"code page, no UTF-8", "Title\nL\xC3nge\xA0" + body, "Title", "LÃnge\u00A0"},
  };
  TReportContext context = Context();
  // Cyrillic units in UTF-8 must arrive unchanged beside each kind of template; converting the
  // finished report as a whole would spoil them.
  context.Services.Text = [](std::string_view key) { return std::string(key == "Info.Sec" ? "с" : "мин"); };
  context.Services.NameText = [](std::string_view text) { return classlib::AnsiToUtf8(text); };
  for (const auto& c : cases) {
    testsupport::WriteFile(dir_ / "t.txt", c.file);
    SaveReport(dir_ / "out", dir_ / "t.txt", {Files[1]}, context);
    const std::string report = testsupport::ReadFile(dir_ / "out");
    EXPECT_TRUE(std::regex_match(report, std::regex(Utf8Mark + c.shown + " plain\\.mp3 \\d+ с;\\d+ с"))) << c.name << ": " << report;
    // The title is decoded from the same raw bytes as the body, so the byte-order mark must not
    // show up in it.
    EXPECT_EQ(ReportTemplateTitle(c.file, context.Services.NameText), c.title) << c.name;
  }
}

// Each control character becomes one blank, so CR and LF together leave two. The flag adds the
// HTML escapes, with both kinds of quotes included.
TEST(ReportValue, ControlCharactersBecomeBlanks) {
  EXPECT_EQ(ReportValue("a\r\nb\tc\x7f", false), "a  b c ");
  EXPECT_EQ(ReportValue("<a href='x'>&\"\n", true), "&lt;a href=&#39;x&#39;&gt;&amp;&quot; ");
}

TEST_F(Report, UnwritableTargetRaises) {
  EXPECT_THROW(SaveReport(dir_ / "no-such-folder/out.htm", "", Files, Context()), classlib::EStreamError);
}

TEST(ReportDialog, FilterTitlesAndNames) {
  EXPECT_EQ(ReportTemplateTitle("Text (*.txt)\r\n%EntryStart%", nullptr), "Text (*.txt)");
  EXPECT_EQ(ReportTemplateTitle("", nullptr), "");
  // The brief HTML entry comes first. A template adds its name without the extension and then its
  // mask, and an empty mask still yields both parts of the filter, so the pairs stay aligned.
  EXPECT_EQ(ReportDialogFilter({{"Plain.txt", "*.txt"}, {"Web.txt", ""}}),
            "Brief HTML (*.htm;*.html)|*.htm;*.html|Plain (*.txt)|*.txt|Web ()|");
  // Each character that a file name cannot hold turns into one underscore, so the six at the end
  // of the third name give six. Trailing dots and blanks are cut, and a name with nothing left,
  // like "..", becomes "_".
  const std::pair<const char*, const char*> names[] = {
      {"Movie", "Movie"}, {"//host/dir/clip", "__host_dir_clip"}, {"a\\..\\b:c*?\"<>|", "a_.._b_c______"},
      {"..", "_"}, {"", "_"}, {"name. ", "name"}, {"tab\there", "tab_here"}};
  for (const auto& [base, safe] : names) EXPECT_EQ(SafeFileBaseName(base), safe) << base;
}

} // namespace

// The entry point that libFuzzer calls. C linkage keeps its name unmangled, so the declaration
// matches the definition at link time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(ReportTemplateFuzzSeeds, Replay) {
  const testsupport::TSeedReplay replay =
      testsupport::ReplaySeeds(testsupport::HostPath(REPORT_SEEDS_DIR), LLVMFuzzerTestOneInput);
  EXPECT_EQ(replay.Failed, std::vector<std::string>{});
  // Without a minimum count, an empty seed folder would pass with nothing replayed.
  EXPECT_GE(replay.Count, 4);
}
