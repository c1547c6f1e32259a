// Rules over the known-filter tables and filters loaded from the
// program's own folders.
#include "DShowHlp.h"
#include "FilterLibrary.h"
#include "PlaybackTestHost.h"
#include "SysUtils.h"
#include "WinUtils.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using testing::ElementsAreArray;

namespace {

// Keeps the order and the repeats of what Candidates returns, so two rows that share a name, as
// the two AVI Splitter rows do, show up twice.
std::vector<std::string> CandidateNames(const std::string& rule) {
  std::vector<std::string> names;
  for (const TFilterInf* row : TFilterLibrary::Candidates(rule)) names.push_back(row->Name);
  return names;
}

// ElementsAreArray compares order and count as well, so moving a row within a table fails here
// just as removing one does. Only the value of a vidc rule ignores case: "vidc=xvid" finds rows
// while "Vidc=XVID" finds none.
TEST(FilterLibrary, RulesPickRowsInTableOrder) {
  const struct {
    const char* rule;
    std::vector<std::string> names;
  } cases[] = {
      {"format=MP3", {"DC-Bass Source", "MP3 Parser Filter"}},
      {"format=AVI", {"AVI Splitter", "AVI Splitter", "LAV Splitter", "Haali Media Splitter"}},
      {"format=ShoutCast", {"DC-Bass Source"}},
      {"format=shoutcast", {}}, // format keys match in case
      {"vidc=xvid", {"XviD Decoder", "ffdshow Video Decoder", "LAV Video Decoder", "MPC - Video decoder", "ArcSoft Video Decoder"}},
      {"audc=0055",
       {"ffdshow Audio Decoder", "LAV Audio Decoder", "MPC - MPA Decoder Filter", "Fraunhofer MPEG Layer-3 Audio Decoder"}},
      {"Vidc=XVID", {}}, // kinds match in case
      {"nokind", {}},
      {"format=", {}},
  };
  for (const auto& c : cases) EXPECT_THAT(CandidateNames(c.rule), ElementsAreArray(c.names)) << c.rule;
}

// The row counts guard against a lost or doubled entry. The renderer count is an ASSERT because
// the lines below it index that table with vrEVR.
TEST(FilterLibrary, TablesKeepTheirRows) {
  EXPECT_EQ(KnownSources.size(), 13u);
  EXPECT_EQ(KnownSplitters.size(), 21u);
  EXPECT_EQ(KnownAudioDecoders.size(), 13u);
  EXPECT_EQ(KnownVideoDecoders.size(), 28u);
  EXPECT_EQ(KnownAudioRenderers.size(), 1u);
  ASSERT_EQ(KnownVideoRenderers.size(), 6u);
  EXPECT_EQ(KnownVideoRenderers[vrEVR].Name, "Enhanced Video Renderer");
  EXPECT_EQ(classlib::GUIDToString(KnownVideoRenderers[vrEVR].CLSID), "{FA10746C-9B63-4B6C-BC49-FC300EA5F256}");
  EXPECT_EQ(classlib::GUIDToString(KnownVideoDecoders[7].CLSID), "{9BC1B781-85E3-11D2-98D0-0080C84E9C39}");
  // The code is read lowest byte first: 4D, 4A, 50, 47 give M, J, P, G.
  EXPECT_EQ(TFilterLibrary::FourCCToStr(0x47504A4D), "MJPG");
}

TEST(FilterLibrary, ScansTheFilterFoldersAndLoadsModulesThroughTheirClassObject) {
  TTestCore core;
  CoInitialize(nullptr);
  testsupport::TTempDir dir("filterlib");
  // The test module's bytes are written below under the file names the tables expect, so the
  // library loads a real DLL by a known name.
  const std::string module = testsupport::ReadFile(TEST_FILTER_DLL);
  ASSERT_FALSE(module.empty());
  std::filesystem::create_directories(dir / "Filters");
  std::filesystem::create_directories(dir / "Codecs/MJPEG");
  std::filesystem::create_directories(dir / "Plugins/DirectShow");
  // A decoy with the same name as the real module in Codecs/MJPEG. If the lookup settled on this
  // copy, there would be no module to load.
  testsupport::WriteFile(dir / "Filters/m3jpegdec.ax", "not a module");
  testsupport::WriteFile(dir / "Codecs/MJPEG/m3jpegdec.ax", module);
  testsupport::WriteFile(dir / "Plugins/DirectShow/readme.txt", "skipped");
  // The upper-case extension has to count too: of the four files written, the three .ax ones are
  // listed and readme.txt is not.
  testsupport::WriteFile(dir / "Plugins/DirectShow/XviD.AX", module);

  TFilterLibrary library(dir.Path(), false);
  EXPECT_EQ(library.Files.size(), 3u);
  // A name that no folder holds comes back unchanged instead of empty.
  EXPECT_EQ(library.FindLocalFile("nothere.ax"), "nothere.ax");
  // The folders are scanned in a fixed order and the last match wins.
  EXPECT_TRUE(classlib::EndsText("Codecs\\MJPEG\\m3jpegdec.ax", library.FindLocalFile("M3JPEGDEC.AX")));

  // Both priorities must end at the same row and the same class. The filter and graph belong to
  // one turn of the loop, so they are released before CoUninitialize.
  for (const bool localFirst : {false, true}) {
    const char* priority = localFirst ? "local first" : "system first";
    library.LocalFirst = localFirst;
    TFilterInf row;
    ComPtr<IBaseFilter> filter = library.CreateByRule("vidc=MJPG", row);
    ASSERT_TRUE(filter) << priority;
    EXPECT_EQ(row.Name, "Morgan MJPEG Decompressor");
    // The class is asked of the filter object itself, which shows what was really created and not
    // just which row was picked.
    EXPECT_EQ(classlib::GUIDToString(TDirectShowHelper::GetFilterClassID(filter.Get())),
              "{6988B440-8352-11D3-9BDA-CA86737C7168}");

    // It joins a graph like any filter.
    ComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(graph.GetAddressOf())));
    EXPECT_HRESULT_SUCCEEDED(graph->AddFilter(filter.Get(), ToWide(row.Name).c_str()));
    EXPECT_EQ(TDirectShowHelper::GetFilterName(filter.Get()), "Morgan MJPEG Decompressor");
  }

  // The module answers only its own class: the XviD row gets nothing.
  TFilterInf row;
  // XviD.AX exists and loads, but it holds the MJPEG module's bytes, so its class object refuses
  // the XviD class. The row must then stay empty.
  EXPECT_FALSE(library.CreateByRule("vidc=XVID", row));
  EXPECT_EQ(row.Name, "");
  EXPECT_EQ(row.CLSID, GUID{});
  CoUninitialize();
}

} // namespace
