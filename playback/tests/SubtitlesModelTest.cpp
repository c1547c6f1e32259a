// The two subtitle slots: their models, time conversion, the automatic
// search, voice clips and the loading commands.
#include "LogCapture.h"
#include "Subtitles.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

// A string, not a char, so that it can be joined to a literal: "subs" plus a char would move a
// pointer instead of adding text.
const std::string D(1, classlib::PathDelim);

// Overrides Play to note the clip number instead of playing a sound, while the base class still
// decides when a clip is due. It keeps a reference to the caller's list, which therefore has to
// outlive it. The fixture owns that list, and the slots holding the voices end with the test body.
class TRecordingVoice : public TSubVoiceClips {
public:
  TRecordingVoice(std::string folder, std::vector<std::int32_t>& played)
      : TSubVoiceClips(std::move(folder)), played_(played) {}

protected:
  void Play(std::int32_t n) override { played_.push_back(n); }

private:
  std::vector<std::int32_t>& played_;
};

// Supplies the environment a TSubtitlesModel runs in: preferences in memory, a model manager, and
// a factory for recording voices. A test that needs its own Files or ChooseFile sets it in env_
// before it constructs the TSubtitlesModel.
class SubtitlesModel : public ::testing::Test {
protected:
  SubtitlesModel() : dir_("subtitles_model") {
    prefsTree_.Root = std::make_unique<TXMLNode>("APP");
    env_.Models = &models_;
    // Each call wraps the same tree, so what a test writes through Prefs() is what the slots read
    // next.
    env_.Prefs = [this] { return TXMLPrefs(prefsTree_.Root.get()); };
    env_.MakeVoice = [this](const std::string& folder) -> std::unique_ptr<ISubVoice> {
      voiceFolders_.push_back(folder);
      return std::make_unique<TRecordingVoice>(folder, played_);
    };
  }
  TXMLPrefs Prefs() { return TXMLPrefs(prefsTree_.Root.get()); }
  std::string Path(const std::string& name) { return dir_ / name; }
  // Creates the parent folders first, since tests write paths such as subs/b/c/film.ass in one
  // call.
  void Write(const std::string& name, const std::string& text) {
    const std::string path = Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testsupport::WriteFile(path, text);
  }

  testsupport::TTempDir dir_;
  TXMLTree prefsTree_;
  TModelManager models_;
  TSubtitleEnvironment env_;
  std::vector<std::string> voiceFolders_;
  std::vector<std::int32_t> played_;
};

// In units of 100 ns the cues cover 100000000 to 120000000 and 200000000 to 210000000, so the
// probes at 110000000 fall inside the first.
const char* const Srt = "1\n00:00:10,000 --> 00:00:12,000\nten\n\n2\n00:00:20,000 --> 00:00:21,000\ntwenty\n\n";

TEST_F(SubtitlesModel, ALoadedSlotPublishesItsModelsAndAClearTakesThemBack) {
  // The preference keys count from 1 and the slots from 0, so Pos1 turns up as App.Subs.VPos0.
  Prefs().WriteInteger("Subtitles.Pos1", 7);
  Prefs().WriteInteger("Subtitles.Pos2", 70);
  {
    // The block ends the life of the TSubtitlesModel before the final checks, which expect its
    // models to be withdrawn and the moved position to be in the preferences.
    TSubtitlesModel subs(env_);
    EXPECT_TRUE(subs.IsEmpty());
    EXPECT_NE(models_.GetModel("App.Subs.Load0"), nullptr);
    EXPECT_NE(models_.GetModel("App.Subs.Pos"), nullptr);
    EXPECT_NE(models_.GetModel("App.Subs.Title1"), nullptr);
    // This model exists only while the slot has a file, unlike the load and title models above.
    EXPECT_EQ(models_.GetModel("App.Subs.Enabled0"), nullptr);

    Write("film.srt", Srt);
    subs.Slot0->LoadFromFile(Path("film.srt"));
    EXPECT_FALSE(subs.IsEmpty());
    EXPECT_EQ(models_.GetString("App.Subs.Title0"), "film.srt");
    EXPECT_EQ(models_.GetInt("App.Subs.Enabled0"), 1);
    EXPECT_EQ(models_.GetInt("App.Subs.VPos0"), 7);
    EXPECT_EQ(models_.GetInt("App.Subs.Shift0"), 0);
    EXPECT_EQ(subs.Slot0->TextAt(110000000), "ten\r\n");

    // The position model moves the slot and tells "App.Subs.Pos".
    int notices = 0;
    struct TCounter {
      int* n;
      void Count() { ++*n; }
    } counter{&notices};
    models_.Subscribe("App.Subs.Pos", MakeHandler<&TCounter::Count>(&counter));
    models_.SetInt("App.Subs.VPos0", 30);
    EXPECT_EQ(subs.Slot0->VPos, 30);
    EXPECT_GE(notices, 1);
    // The counter lives on the stack of this block and models_ in the fixture, so the handler has
    // to go before the counter does.
    models_.Unsubscribe("App.Subs.Pos", MakeHandler<&TCounter::Count>(&counter));

    // Off: no text while the file stays loaded.
    subs.HideSubtitles();
    EXPECT_EQ(subs.Slot0->TextAt(110000000), "");
    EXPECT_TRUE(subs.Slot0->IsLoaded());
    subs.ShowSubtitles();
    EXPECT_EQ(subs.Slot0->TextAt(110000000), "ten\r\n");

    subs.Clear();
    EXPECT_TRUE(subs.IsEmpty());
    EXPECT_EQ(models_.GetModel("App.Subs.Enabled0"), nullptr);
    EXPECT_EQ(models_.GetModel("App.Subs.VPos0"), nullptr);
    EXPECT_EQ(models_.GetModel("App.Subs.Shift0"), nullptr);
    EXPECT_EQ(models_.GetString("App.Subs.Title0"), "film.srt") << "the title keeps its last value";
    EXPECT_EQ(subs.Slot0->TextAt(110000000), "");
  }
  EXPECT_EQ(Prefs().ReadInteger("Subtitles.Pos1"), 30);
  // Slot 1 never had a file, and its stored position must survive that.
  EXPECT_EQ(Prefs().ReadInteger("Subtitles.Pos2"), 70);
  EXPECT_EQ(models_.GetModel("App.Subs.Load0"), nullptr);
  EXPECT_EQ(models_.GetModel("App.Subs.Title0"), nullptr);
}

TEST_F(SubtitlesModel, ShiftsAndFrameRatesMoveTheCues) {
  TSubtitlesModel subs(env_);
  Write("film.srt", Srt);
  subs.Slot0->LoadFromFile(Path("film.srt"));
  struct TCase {
    const char* Offset;
    // In tenths of a second: 15 means 1.5 s or 15000000 units, so 115000000 becomes 100000000, and
    // -5 moves it the other way to 120000000.
    int ShiftModel;
    std::int64_t SubTimeOf115;
  };
  // "Subtitles.Offset" only says whether the shift model applies.
  const TCase cases[] = {{"0,00", 15, 100000000}, {"0.00", 15, 100000000}, {"0,00", -5, 120000000},
                         {"abc", 15, 115000000},  {"inf", 15, 115000000},  {"nan", 15, 115000000},
                         {"", 15, 115000000}};
  // The settings change after the file was loaded, so they have to take effect without a new load.
  // An offset that is not a finite decimal, the empty one included, leaves the time unshifted
  // whatever the shift model holds.
  for (const TCase& c : cases) {
    Prefs().WriteString("Subtitles.Offset", c.Offset);
    models_.SetInt("App.Subs.Shift0", c.ShiftModel);
    EXPECT_EQ(subs.Slot0->MediaToSubTime(115000000), c.SubTimeOf115) << c.Offset << " " << c.ShiftModel;
  }
  // With a shift of 1.5 s the cue at 10 s shows at 11.5 s.
  Prefs().WriteString("Subtitles.Offset", "0,00");
  models_.SetInt("App.Subs.Shift0", 15);
  EXPECT_EQ(subs.Slot0->TextAt(114999999), "");
  EXPECT_EQ(subs.Slot0->TextAt(115000000), "ten\r\n");

  // MicroDVD: frame 250 at the video's 23.976 frames a second, or at the
  // rate of "Subtitles.MicroDVDFPS" when "Subtitles.SetMicroDVDFPS" is on.
  Write("film.sub", "{250}{260}frame 250\n");
  subs.Slot1->LoadFromFile(Path("film.sub"));
  subs.SetFPS(23.976);
  Prefs().WriteInteger("Subtitles.SetMicroDVDFPS", 0);
  // The reader stored frame 250 as 100000000, which assumes 25 frames a second. At 23.976 it is
  // due at about 104270937.6, and rounding up keeps the probe from landing just before the cue.
  // The earlier probe stands 20 units off to leave room for rounding.
  const auto at = static_cast<std::int64_t>(std::ceil(250 / 23.976 * 1e7));
  EXPECT_EQ(subs.Slot1->TextAt(at - 20), "");
  EXPECT_EQ(subs.Slot1->TextAt(at), "frame 250");
  Prefs().WriteInteger("Subtitles.SetMicroDVDFPS", 1);
  // At 50 frames a second, frame 250 comes after 5 s: 50000000 * 50 / 25 = 100000000. A rate that
  // cannot be used leaves the time as it is, which amounts to 25 frames a second and not to the
  // video's 23.976.
  for (const auto& [rate, seconds] : std::map<std::string, double>{{"50.0", 5.0}, {"50,0", 5.0}, {"x", 10.0}, {"0", 10.0}, {"-inf", 10.0}}) {
    Prefs().WriteString("Subtitles.MicroDVDFPS", rate);
    EXPECT_EQ(subs.Slot1->MediaToSubTime(static_cast<std::int64_t>(seconds * 1e7)), 100000000) << rate;
  }
}

// The arguments are the time, whether it is scaled by frame rate, that rate, and the shift in
// seconds, which is subtracted. A result beyond 64 bits stops at the end of the range, and a rate
// or shift that is not finite is left out of the sum.
TEST(SubtitleTime, ConversionSaturatesAtTheEnds) {
  constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(ConvertSubTime(Max, false, 25, -1), Max);
  EXPECT_EQ(ConvertSubTime(Min, false, 25, 1), Min);
  // The result is -Max, one above Min, as if the shift were capped at Max and then taken from 0.
  EXPECT_EQ(ConvertSubTime(0, false, 25, 1e300), -Max);
  EXPECT_EQ(ConvertSubTime(Max, true, 1e300, 0), Max);
  EXPECT_EQ(ConvertSubTime(100, true, std::nan(""), 0), 100);
  EXPECT_EQ(ConvertSubTime(100, false, 25, std::numeric_limits<double>::infinity()), 100);
  double v = 0;
  EXPECT_TRUE(ReadDecimal("25,00", v));
  EXPECT_EQ(v, 25);
  EXPECT_TRUE(ReadDecimal(" -1.5 ", v));
  EXPECT_EQ(v, -1.5);
  // A comma or a point may mark the decimals, but not two of them. 1e999 is refused because it is
  // too large for a double.
  for (const char* bad : {"", "inf", "-infinity", "nan", "1e999", "1,2,3", "x"}) EXPECT_FALSE(ReadDecimal(bad, v)) << bad;
}

TEST_F(SubtitlesModel, SearchFillsTheSlotsInExtensionOrder) {
  TLogCapture log;
  Write("film.avi", "");
  Write("film.srt", Srt);
  Write("film.sub", "{1}{2}x\n");
  Write("film.txt", Srt);
  TSubtitlesModel subs(env_);
  subs.SearchSubs(Path("film.avi"));
  EXPECT_EQ(subs.Slot0->FileName, "film.srt");
  EXPECT_EQ(subs.Slot1->FileName, "film.sub");

  // The subtitles folder first, depth first; the media file's own folder
  // as the subtitles folder never loads one file twice.
  subs.Clear();
  // A script head without cues is enough to fill a slot. These two files take both, so film.srt
  // and film.sub beside the media file are left out.
  Write("subs" + D + "a" + D + "film.ssa", "[Script Info]\n");
  Write("subs" + D + "b" + D + "c" + D + "film.ass", "[Script Info]\n");
  Prefs().WriteBool("Subtitles.UseFolder", true);
  Prefs().WriteString("Subtitles.Folder", Path("subs"));
  subs.SearchSubs(Path("film.avi"));
  // Compared as a set, so that the test does not depend on which subfolder is visited first.
  std::set<std::string> found{subs.Slot0->FileName, subs.Slot1->FileName};
  EXPECT_EQ(found, (std::set<std::string>{"film.ssa", "film.ass"}));
  EXPECT_EQ(models_.GetString("App.Subs.Title0").empty(), false);

  subs.Clear();
  std::filesystem::remove_all(Path("subs"));
  // With film.sub gone slot 1 is free, and a second load of film.srt would show there. film.txt is
  // still in the folder, so the empty slot also shows that the search does not take that
  // extension.
  std::filesystem::remove(Path("film.sub"));
  Prefs().WriteString("Subtitles.Folder", dir_.Path());
  subs.SearchSubs(Path("film.avi"));
  EXPECT_EQ(subs.Slot0->FileName, "film.srt");
  EXPECT_FALSE(subs.Slot1->IsLoaded());
  const std::vector<std::string> messages = log.Messages();
  // The logged folder has a delimiter added to the one from the preferences.
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "SubsModel.SearchSubs(\"" + dir_.Path() + D + "\":\"" + Path("film.avi") + "\")"),
            messages.end());
}

// A tree without end, and files that exist but cannot be opened.
class TEndlessFiles : public ISubFileSystem {
public:
  bool FileExists(const std::string& path) override {
    ++probes;
    // Reports an unreadable.ass in whatever folder is asked about, though none is on the disk, so
    // each attempt to load it fails. The real unreadable.srt is found through the second test.
    return classlib::EndsText("unreadable.ass", path) || classlib::FileExists(path);
  }
  bool DirectoryExists(const std::string&) override { return false; }
  // Each folder claims a subfolder, so only the depth limit ends the descent.
  std::vector<std::string> SubFolders(const std::string&) override { return {"loop"}; }
  int probes = 0;
};

TEST_F(SubtitlesModel, SearchStopsAtAFixedDepthAndSkipsWhatCannotBeRead) {
  TLogCapture log;
  TEndlessFiles files;
  env_.Files = &files;
  Write("unreadable.srt", Srt);
  TSubtitlesModel subs(env_);
  Prefs().WriteBool("Subtitles.UseFolder", true);
  Prefs().WriteString("Subtitles.Folder", Path("deep"));
  subs.SearchSubs(Path("unreadable.avi"));
  // Four extensions are tried in each of the MaxSearchDepth + 1 folders, the top one included, and
  // then four more beside the media file. The full count shows that a failed load neither takes a
  // slot nor ends the search.
  EXPECT_EQ(files.probes, 4 * (TSubtitlesModel::MaxSearchDepth + 1) + 4);
  EXPECT_EQ(subs.Slot0->FileName, "unreadable.srt");
  EXPECT_FALSE(subs.Slot1->IsLoaded());
  const std::vector<std::string> messages = log.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
    return m.rfind("!SubsModel.SearchDir: deeper than", 0) == 0;
  }));
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
    return m.rfind("!SubsModel.SearchSubs: ", 0) == 0 && m.find("unreadable.ass") != std::string::npos;
  }));
}

#ifndef _WIN32
TEST_F(SubtitlesModel, SearchDoesNotFollowLinksUpTheTree) {
  TLogCapture log;
  // The file serves only to create the folder x.
  Write("subs" + D + "x" + D + "keep", "");
  std::filesystem::create_directory_symlink(Path("subs"), Path("subs" + D + "x" + D + "up"));
  TSubtitlesModel subs(env_);
  Prefs().WriteBool("Subtitles.UseFolder", true);
  Prefs().WriteString("Subtitles.Folder", Path("subs"));
  subs.SearchSubs(Path("film.avi"));
  EXPECT_TRUE(subs.IsEmpty());
  const std::vector<std::string> messages = log.Messages();
  // One message is for subs and one for x. Following the link up would enter subs again and raise
  // the count.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.rfind("+SubsModel.SearchDir(", 0) == 0; }),
            2);
}
#endif

TEST_F(SubtitlesModel, VoiceClipsPlayOncePerLine) {
  Write("film.srt", Srt);
  Write("SubVoice" + D + "0001.mp3", "");
  TSubtitlesModel subs(env_);
  subs.Slot0->LoadFromFile(Path("film.srt"));
  // The voice is made when the file is loaded, for the SubVoice folder beside that file, with the
  // delimiter already at the end.
  ASSERT_EQ(voiceFolders_, std::vector<std::string>{Path("SubVoice") + D});
  // TextAt is what drives the voice. The times run from before the first cue to its start and
  // middle, into the gap, back into the same cue, and then to two points of the second.
  for (std::int64_t t : {0LL, 100000000LL, 110000000LL, 150000000LL, 110000000LL, 200000000LL, 205000000LL})
    subs.Slot0->TextAt(t);
  // Clips are numbered from 1, and going back to the first cue after the gap does not play it
  // again. Clip 2 is requested although only 0001.mp3 exists, so Play has to cope with an absent
  // file.
  EXPECT_EQ(played_, (std::vector<std::int32_t>{1, 2}));
  auto* voice = dynamic_cast<TSubVoiceClips*>(subs.Slot0->VoicePlayer.get());
  ASSERT_NE(voice, nullptr);
  // The number is padded to four digits, and the path is built whether or not the clip exists.
  EXPECT_EQ(voice->ClipPath(7), Path("SubVoice") + D + "0007.mp3");
  subs.Clear();
  EXPECT_EQ(subs.Slot0->VoicePlayer, nullptr);
}

// A slot's text is a screen text (UTF-8): the file's bytes as the subtitle
// font's character set draws them, whatever the system's code page (1252
// under Wine, Latin-1 on POSIX, which has no other code page); a file
// marked as UTF-8 as it is.
TEST_F(SubtitlesModel, TextsAreReadInTheCodePageOfTheSubtitleCharset) {
  Write("cp1251.srt", "1\n00:00:01,000 --> 00:00:02,000\n\xCF\xF0\xE8\xE2\xE5\xF2\n\n");
  Write("utf8.srt", "\xEF\xBB\xBF" "1\n00:00:01,000 --> 00:00:02,000\n\xD0\x9F\xD1\x80\xD0\xB8\n\n");
  TSubtitlesModel subs(env_);
  subs.Slot0->LoadFromFile(Path("cp1251.srt"));
  subs.Slot1->LoadFromFile(Path("utf8.srt"));
  struct Case {
    int charset;
    std::string text;
  };
#ifdef _WIN32
  const std::string russian = "Привет\r\n";
#else
  const std::string russian = "Ïðèâåò\r\n";
#endif
  // The charset changes while both files stay loaded, so TextAt has to convert by the current
  // setting. Slot 1 came with the UTF-8 mark and gives the same text each time.
  for (const Case& c : {Case{204, russian}, Case{0, "Ïðèâåò\r\n"}, Case{1, "Ïðèâåò\r\n"}}) {
    Prefs().WriteInteger("Subtitles.Charset", c.charset);
    EXPECT_EQ(subs.Slot0->TextAt(15000000), c.text) << c.charset;
    EXPECT_EQ(subs.Slot1->TextAt(15000000), "При\r\n") << c.charset;
  }
  EXPECT_EQ(subs.Slot0->TextAt(30000000), "");
}

TEST_F(SubtitlesModel, TheLoadCommandsOpenTheDialogAtTheChosenFolder) {
  Write("film.srt", Srt);
  std::vector<std::pair<std::string, std::string>> asked;
  std::string answer;
  // Captures by reference, so that the test can change the answer between commands. The empty
  // answer of the first command stands for a cancelled dialog and loads nothing.
  env_.ChooseFile = [&](const std::string& folder, const std::string& filter) {
    asked.emplace_back(folder, filter);
    return answer;
  };
  TSubtitlesModel subs(env_);
  Prefs().WriteString("FrontEnd.MediaDir", "media");
  Prefs().WriteString("OSD.Subs.Folder", "last");
  models_.Execute("App.Subs.Load0");
  EXPECT_TRUE(subs.IsEmpty());
  // With the folder option on but no Subtitles.Folder yet, the dialog opens at the last used
  // folder, "last". Once Subtitles.Folder is set, it goes before that one.
  Prefs().WriteBool("Subtitles.UseFolder", true);
  answer = Path("film.srt");
  models_.Execute("App.Subs.Load1");
  Prefs().WriteString("Subtitles.Folder", "subs");
  answer = Path("missing.srt");
  // The error of a file that cannot be opened passes through Execute to the caller.
  EXPECT_THROW(models_.Execute("App.Subs.Load0"), classlib::EFOpenError);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], (std::pair<std::string, std::string>{
                          "media", "Subtitles (*.txt;*.ass;*.sub;*.srt;*.ssa)|*.txt;*.ass;*.sub;*.srt;*.ssa|Any File (*.*)|*.*"}));
  EXPECT_EQ(asked[1].first, "last");
  EXPECT_EQ(asked[2].first, "subs");
  EXPECT_EQ(subs.Slot1->FileName, "film.srt");
  // The folder of the chosen file is remembered with its delimiter, replacing "last".
  EXPECT_EQ(Prefs().ReadString("OSD.Subs.Folder"), dir_.Path() + D);
}

} // namespace
