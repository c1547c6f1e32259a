/*
 * Checks the text that log sessions leave in KZ.log, and the helpers that format time stamps and
 * result codes. The file is also the switch: a session logs only if KZ.log exists, so most tests
 * create it before OpenLogSessionIn. They then log, call CloseLogSession and read the file back
 * through Messages, which checks and strips the stamps. AfterHeader skips the system information,
 * whose length the tests leave open.
 */
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

using testsupport::ReadFile;
using testsupport::TTempDir;
using testsupport::WriteFile;

namespace {
// Lines of the log without their time stamps.
std::vector<std::string> Messages(const std::string& path) {
  std::vector<std::string> out;
  // Minutes have at least three digits and may grow, seconds have two and the fraction four, as in
  // [001:15,5000].
  static const std::regex stamp(R"(^\[\d{3,}:\d{2},\d{4}\])");
  for (std::string line : classlib::SplitString(ReadFile(path), '\n')) {
    if (line.empty()) continue;
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    std::smatch m;
    EXPECT_TRUE(std::regex_search(line, m, stamp)) << line;
    out.push_back(m.suffix());
  }
  return out;
}

// Index of the first line after the session header.
std::size_t AfterHeader(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "-SysInfo") return i + 1;
  // Without a header end the index lies past the last line, so callers check the size before they
  // index.
  return lines.size();
}
} // namespace

TEST(MultiLog, NoFileMeansNoLog) {
  TTempDir dir("log_off");
  OpenLogSessionIn(dir.Path());
  Log("+Nothing");
  LogHR("Nothing", 0x80004005u);
  CloseLogSession();
  EXPECT_FALSE(std::filesystem::exists(dir / "KZ.log"));
}

TEST(MultiLog, SessionLinesAndIndentation) {
  TTempDir dir("log_on");
  // Opening the session replaces this text; the first line read back must be the session start.
  WriteFile(dir / "KZ.log", "old text of an earlier run\r\n");
  OpenLogSessionIn(dir.Path());
  EXPECT_TRUE(LoggingEnabled);
  Log("+A");
  Log("x");      // one character: only stamp, indentation and line break
  Log("inside");
  Log("-A");
  Log("-B");     // with empty indentation
  Log("after");
  LogHR("Render", 0x80040218u);
  LogHR("Render", 0x8004022Cu);
  LogHR("Render", 0x80040154u);
  LogHR("Done", 0);
  LeakGuard(false); // consumes the session's guard
  LeakGuard(false); // unarmed: writes nothing
  CloseLogSession();

  const auto lines = Messages(dir / "KZ.log");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "= Session Start =");
  EXPECT_EQ(lines[1], "+SysInfo");
  const std::size_t i = AfterHeader(lines);
  // "+" lines indent what follows by three blanks, and "-" lines step back before they are
  // written. The surplus "-B" leaves the indentation at zero, so "after" starts at the margin.
  // Codes without a known name appear as hex, and the blank after REGDB_E_CLASSNOTREG is part of
  // the expected text.
  const std::vector<std::string> expected = {
      "+A", "   ", "   inside", "-A", "-B", "after", "Render(VFW_E_CANNOT_RENDER)", "Render(0x8004022C)",
      "Render(REGDB_E_CLASSNOTREG )", "Done(S_OK)"};
  ASSERT_GE(lines.size(), i + expected.size() + 2);
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[i + k], expected[k]) << k;
  EXPECT_EQ(lines[i + expected.size()].rfind("Memory Leak Guard - Count:", 0), 0u);
  EXPECT_EQ(lines[i + expected.size() + 1], "= Session End =");
  // The exact count proves that neither the second LeakGuard call nor the closing added another
  // guard line.
  EXPECT_EQ(lines.size(), i + expected.size() + 2);
}

TEST(MultiLog, ScopesCloseOnEveryWayOut) {
  TTempDir dir("log_scope");
  WriteFile(dir / "KZ.log", "");
  OpenLogSessionIn(dir.Path());
  const auto early = [](bool fail) {
    // The second argument is the text of the closing line if the scope ends without Exit. After
    // Exit the destructor writes nothing more, so each call gives exactly one "-" line.
    TLogScope scope("Open(a)", "Open");
    if (fail) return;
    scope.Exit("Open:done");
  };
  early(true);
  early(false);
  try {
    const TLogScope scope("Throws");
    Log("inside");
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
    // Unwinding has already closed the scope here, so this line is not indented.
    Log("caught");
  }
  CloseLogSession();
  const auto lines = Messages(dir / "KZ.log");
  const std::size_t i = AfterHeader(lines);
  const std::vector<std::string> expected = {"+Open(a)", "-Open",  "+Open(a)", "-Open:done",
                                             "+Throws",  "   inside", "-Throws", "caught"};
  ASSERT_GE(lines.size(), i + expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[i + k], expected[k]) << k;
}

TEST(MultiLog, TimeStamps) {
  EXPECT_EQ(FormatLogStamp(0), "[000:00,0000]");
  EXPECT_EQ(FormatLogStamp(75.5), "[001:15,5000]");
  // The argument is in seconds: 60001.25 gives 1000 minutes, 1 second and 2500 ten-thousandths.
  EXPECT_EQ(FormatLogStamp(1000 * 60 + 1.25), "[1000:01,2500]");
}

TEST(MultiLog, ResultCodeNames) {
  EXPECT_EQ(ResultCodeName(0x80040200), "VFW_E_INVALIDMEDIATYPE");
  EXPECT_EQ(ResultCodeName(static_cast<std::int32_t>(0x8004022B)), "VFW_E_SAMPLE_REJECTED");
  EXPECT_EQ(ResultCodeName(static_cast<std::int32_t>(0x80070020)), "?_FILEBUSY");
  EXPECT_EQ(ResultCodeName(static_cast<std::int32_t>(0x80070002)), "0x80070002");
  EXPECT_EQ(ResultCodeName(2), "0x00000002");
}

TEST(MultiLog, ConcurrentLinesNeverInterleave) {
  TTempDir dir("log_threads");
  WriteFile(dir / "KZ.log", "");
  OpenLogSessionIn(dir.Path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int n = 0; n < 100; ++n) Log("thread " + std::to_string(t) + " line " + std::to_string(n));
    });
  for (auto& th : threads) th.join();
  CloseLogSession();
  const auto lines = Messages(dir / "KZ.log");
  int body = 0;
  static const std::regex shape(R"(^thread \d line \d+$)");
  for (const auto& l : lines)
    if (l.rfind("thread", 0) == 0) {
      ++body;
      EXPECT_TRUE(std::regex_match(l, shape)) << l;
    }
  // Four threads with 100 lines each; a lost line changes this count, and a mixed one fails the
  // pattern above.
  EXPECT_EQ(body, 400);
}

// A thread that logs all the time while the session closes: the end line
// is the last line of every session.
TEST(MultiLog, NothingAfterTheSessionEnd) {
  TTempDir dir("log_close");
  for (int session = 0; session < 20; ++session) {
    SCOPED_TRACE(session);
    WriteFile(dir / "KZ.log", "");
    OpenLogSessionIn(dir.Path());
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread worker([&] {
      while (!stop) {
        const TLogScope scope("worker");
        Log("line");
        ++written;
      }
    });
    while (written < 20) std::this_thread::yield();
    // The worker is told to stop only after the close, so it logs before, during and after it.
    // Having waited for 20 rounds ensures that it is really running, and repeating the session
    // gives the race many chances to show.
    CloseLogSession();
    stop = true;
    worker.join();
    const auto lines = Messages(dir / "KZ.log");
    ASSERT_FALSE(lines.empty());
    // Indented when the worker's scope was open.
    EXPECT_EQ(classlib::Trim(lines.back()), "= Session End =");
  }
}

#ifdef _WIN32
#include <windows.h>

TEST(MultiLog, LastErrorLine) {
  TTempDir dir("log_lasterror2");
  WriteFile(dir / "KZ.log", "");
  OpenLogSessionIn(dir.Path());
  // The new folder has no such file, so the call fails with error 2, the code expected in the
  // line. LogLastError follows at once, before another call can change the last error.
  CreateFileA((dir / "missing.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  LogLastError("Open");
  CloseLogSession();
  const auto lines = Messages(dir / "KZ.log");
  const std::size_t i = AfterHeader(lines);
  ASSERT_LT(i, lines.size());
  // The message text depends on the system language, so only its form is checked: no line breaks,
  // and no full stop or blank before the bracket.
  static const std::regex shape(R"(^Open LE:\[[^\r\n]*[^.\s]\]\(0x00000002\)$)");
  EXPECT_TRUE(std::regex_match(lines[i], shape)) << lines[i];
}
#endif

TEST(MultiLog, LinesWithoutTheFileAreDropped) {
  TTempDir dir("log_dropped");
  WriteFile(dir / "KZ.log", "");
  OpenLogSessionIn(dir.Path());
  // Log does not bring the file back, but the session stays open and writes again once the file
  // exists. The new file has no header, so "back" is its first line.
  std::filesystem::remove(dir / "KZ.log");
  Log("lost");
  EXPECT_FALSE(std::filesystem::exists(dir / "KZ.log"));
  WriteFile(dir / "KZ.log", "");
  Log("back");
  CloseLogSession();
  const auto lines = Messages(dir / "KZ.log");
  ASSERT_EQ(lines.size(), 3u); // back, leak guard, session end
  EXPECT_EQ(lines[0], "back");
}
