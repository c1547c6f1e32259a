// The filter's settings: defaults, clamping, the settings stream byte for
// byte, and the registry copies.
#include "FilterHarness.h"
#include "Guids.h"
#include "LumaveilTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lumaveil_test;
using namespace DENOISER;

namespace {

// Settings outlive a filter in the current user's registry, so they are deleted before a test as
// well as after it. A test then starts from defaults whatever the previous run left behind.
class Settings : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void SetUp() override { DeleteSettings(); }
  // GoogleTest runs TearDown after a fatal assertion too, so a test that stops early still leaves
  // neither saved settings nor TestKey to the next one.
  void TearDown() override {
    DeleteSettings();
    RegDeleteTreeA(HKEY_CURRENT_USER, TestKey);
  }

  static constexpr char TestKey[] = "Software\\TarvelTests\\Lumaveil";
};

// ASSERT_EQ needs a function returning void. When it fails it leaves this helper, not the calling
// test, which goes on to its own checks.
void Commit(IModuleConfig* config, const GUID& id, double value) {
  SetNumber(config, id, value);
  ASSERT_EQ(S_OK, config->CommitChanges(nullptr));
}

// The stream allocates its own memory block and frees it on release. Save leaves the position
// behind the last byte, so the stream is rewound before it is read back. The size comes from the
// low 32 bits of the stream's length, which is ample for a few hundred bytes of settings.
std::vector<BYTE> Saved(IPersistStream* persist) {
  ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  EXPECT_EQ(S_OK, persist->Save(stream.Get(), TRUE));
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<BYTE> bytes(stat.cbSize.LowPart);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  return bytes;
}

// Writing moves the position to the end. Without the seek back, Load would find no data. The
// result is returned unchecked so that tests can expect a failure.
HRESULT Load(IPersistStream* persist, const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  ULONG written = 0;
  stream->Write(bytes.data(), ULONG(bytes.size()), &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return persist->Load(stream.Get());
}

// Appends the value's in-memory bytes, little-endian on Windows. Streams are put together field by
// field, because a struct could bring padding that the format does not have. T must be trivially
// copyable.
template <class T>
void Put(std::vector<BYTE>& bytes, const T& value) {
  const BYTE* raw = reinterpret_cast<const BYTE*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

std::vector<BYTE> Bytes(const GUID& id) {
  std::vector<BYTE> bytes;
  Put(bytes, id);
  return bytes;
}

// Widens char by char, which is right for ASCII names. The caller owns the string and frees it
// with SysFreeString.
BSTR Key(const char* name) {
  std::string text(name);
  return SysAllocString(std::wstring(text.begin(), text.end()).c_str());
}

} // namespace

TEST_F(Settings, NewFilterStartsFromTheRecordDefaults) {
  Harness h;
  IModuleConfig* config = h.Config();
  EXPECT_EQ(60.0, GetNumber(config, ParamInterval));
  EXPECT_EQ(75.0, GetNumber(config, ParamTransparency));
  EXPECT_EQ(1.0, GetNumber(config, ParamKeepProportions));
  EXPECT_EQ(0.0, GetNumber(config, ParamPosition));
  EXPECT_EQ(0.0, GetNumber(config, ParamFontSize));
  EXPECT_EQ(L"Lumaveil", GetText(config, ParamText));
  EXPECT_EQ(L"", GetText(config, ParamPicturePath));

  // The parameters' own defaults differ for two of them.
  ComPtr<IParamConfig> transparency;
  ASSERT_EQ(S_OK, config->GetParamConfig(&ParamTransparency, &transparency));
  ModuleConfig::ScopedVariant value;
  transparency->GetDefValue(&value);
  EXPECT_EQ(5.0, value.dblVal);
  // The parameters' defaults replace the record's as soon as SetDefState returns, without
  // CommitChanges: transparency goes from 75 to 5 and the proportions flag from 1 to 0.
  ASSERT_EQ(S_OK, config->SetDefState());
  EXPECT_EQ(5.0, GetNumber(config, ParamTransparency));
  EXPECT_EQ(0.0, GetNumber(config, ParamKeepProportions));
}

TEST_F(Settings, CommittedValuesAreClamped) {
  Harness h;
  IModuleConfig* config = h.Config();
  // Values past a limit land on that limit: -5 becomes 0, 150 becomes 100 and 7 in a flag becomes
  // 1. The 2.5 shows that the interval keeps its fraction.
  const struct {
    GUID id;
    double written, stored;
  } cases[] = {{ParamTransparency, -5, 0},  {ParamTransparency, 150, 100},
               {ParamInterval, -1, 0},      {ParamKeepProportions, 7, 1},
               {ParamInterval, 2.5, 2.5}};
  for (const auto& c : cases) {
    Commit(config, c.id, c.written);
    EXPECT_EQ(c.stored, GetNumber(config, c.id)) << c.written;
  }
  // A committing write of a statistic lands in the parameter record only.
  ComPtr<IParamConfig> frames;
  config->GetParamConfig(&ParamFramesCount, &frames);
  ModuleConfig::ScopedVariant count;
  count.vt = VT_R8;
  count.dblVal = 42;
  EXPECT_EQ(S_OK, frames->SetValue(&count, TRUE));
  EXPECT_EQ(42.0, GetNumber(config, ParamFramesCount));
  EXPECT_EQ(0.0, h.filter->FilterRecord().framesCount);
}

TEST_F(Settings, StreamHoldsElevenVisibleParameters) {
  Harness h;
  ComPtr<IPersistStream> persist;
  h.base.As(&persist);
  std::vector<BYTE> bytes = Saved(persist.Get());

  // The header takes 24 bytes: a 16-byte format GUID whose first three fields are little-endian
  // (34D29D66 is stored as 66 9D D2 34), the version 1 and the entry count 11.
  const BYTE header[] = {0x66, 0x9D, 0xD2, 0x34, 0xD2, 0xFD, 0x5B, 0x4F, 0x8E, 0x99, 0xC5, 0x5B,
                         0x41, 0xE9, 0x59, 0x5A, 1,    0,    0,    0,    11,   0,    0,    0};
  ASSERT_GE(bytes.size(), sizeof(header));
  EXPECT_EQ(0, std::memcmp(bytes.data(), header, sizeof(header)));
  // 4 doubles of 30 bytes, 5 ints of 26, "Lumaveil" and "" as strings.
  EXPECT_EQ(24u + 4 * 30 + 5 * 26 + (28 + 16) + 28, bytes.size());

  std::vector<BYTE> interval = Bytes(ParamInterval);
  // What follows the GUID: type 5 (VT_R8), 60.0 as the double 0x404E000000000000, and a closing
  // 32-bit 1.
  const BYTE rest[] = {5, 0, 0, 0, 0, 0, 0, 0, 0x4E, 0x40, 1, 0, 0, 0};
  interval.insert(interval.end(), rest, rest + sizeof(rest));
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), interval.begin(), interval.end()), bytes.end());
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), (BYTE*)&ParamSavePending,
                        (BYTE*)&ParamSavePending + 16),
            bytes.end());

  // A hundred characters grow the text entry from 44 to 228 bytes and the stream from 346 to 530.
  // GetSizeMax is an upper bound, hence the comparison with >=.
  SetText(h.Config(), ParamText, std::wstring(100, L'x'));
  h.Config()->CommitChanges(nullptr);
  ULARGE_INTEGER size{};
  ASSERT_EQ(S_OK, persist->GetSizeMax(&size));
  EXPECT_GE(size.QuadPart, Saved(persist.Get()).size());
}

TEST_F(Settings, StreamLoadsIntoAnotherFilter) {
  Harness first;
  Commit(first.Config(), ParamInterval, 12.5);
  SetText(first.Config(), ParamPicturePath, L"C:\\logo.png");
  first.Config()->CommitChanges(nullptr);
  ComPtr<IPersistStream> from, to;
  first.base.As(&from);
  std::vector<BYTE> bytes = Saved(from.Get());

  Harness second;
  second.base.As(&to);
  ASSERT_EQ(S_OK, Load(to.Get(), bytes));
  // Read without a CommitChanges: a loaded stream takes effect at once, unlike the readable
  // registry form tested further down.
  EXPECT_EQ(12.5, GetNumber(second.Config(), ParamInterval));
  EXPECT_EQ(L"C:\\logo.png", GetText(second.Config(), ParamPicturePath));
  EXPECT_EQ(bytes, Saved(to.Get()));
}

TEST_F(Settings, DamagedStreamsAreRefusedAndChangeNothing) {
  Harness h;
  ComPtr<IPersistStream> persist;
  h.base.As(&persist);
  std::vector<BYTE> good = Saved(persist.Get());
  // The good stream was saved with the interval at 60. Committing 7 afterwards makes a partly
  // applied load visible, since it could bring 60 back.
  Commit(h.Config(), ParamInterval, 7);

  std::vector<BYTE> version2 = good;
  // Byte 16 is the low byte of the version, right behind the GUID.
  version2[16] = 2;
  std::vector<BYTE> otherFormat = good;
  otherFormat[0] ^= 0xFF;
  std::vector<BYTE> truncated(good.begin(), good.end() - 5);
  // A string claiming four gigabytes.
  std::vector<BYTE> huge(good.begin(), good.begin() + 20);
  Put(huge, uint32_t(1));
  Put(huge, ParamText);
  Put(huge, uint16_t(VT_BSTR));
  Put(huge, uint32_t(0xFFFFFFF0));
  for (const auto* bytes : {&version2, &otherFormat, &truncated, &huge}) {
    EXPECT_EQ(E_FAIL, Load(persist.Get(), *bytes));
    EXPECT_EQ(7.0, GetNumber(h.Config(), ParamInterval));
  }
  // The sizes match although the interval is now 7, because a double takes eight bytes whatever
  // its value.
  EXPECT_EQ(good.size(), Saved(persist.Get()).size()); // version still 1
}

TEST_F(Settings, UnknownEntriesAreSkipped) {
  Harness h;
  std::vector<BYTE> bytes;
  Put(bytes, GUID{0x34D29D66, 0xFDD2, 0x4F5B, {0x8E, 0x99, 0xC5, 0x5B, 0x41, 0xE9, 0x59, 0x5A}});
  Put(bytes, uint32_t(1));
  Put(bytes, uint32_t(2));
  // An identifier that belongs to no parameter. Its string length of 6 counts bytes: two
  // characters and the terminator. The loader has to step over exactly these 6 bytes and the
  // closing 4, or it would misread the position entry behind them.
  Put(bytes, GUID{0x11111111, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}});
  Put(bytes, uint16_t(VT_BSTR));
  Put(bytes, uint32_t(6));
  bytes.insert(bytes.end(), {'a', 0, 'b', 0, 0, 0});
  Put(bytes, uint32_t(1));
  Put(bytes, ParamPosition);
  Put(bytes, uint16_t(VT_I4));
  Put(bytes, int32_t(4));
  Put(bytes, uint32_t(1));
  ComPtr<IPersistStream> persist;
  h.base.As(&persist);
  ASSERT_EQ(S_OK, Load(persist.Get(), bytes));
  EXPECT_EQ(4.0, GetNumber(h.Config(), ParamPosition));
}

namespace {

// A key that cannot be opened gives an empty list, the same as a key without values.
std::vector<std::string> ValueNames(const char* key) {
  std::vector<std::string> names;
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumValueA replaces the length with that of the name it found, so the full buffer size is
    // set again for the next call.
    DWORD length = sizeof(name);
    if (RegEnumValueA(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(name, length);
  }
  RegCloseKey(handle);
  return names;
}

// The first call asks for the size and the second fetches the data. The size may be estimated too
// high at first, so the vector is cut to what the second call reports.
std::vector<BYTE> ValueBytes(const char* key, const char* name, DWORD* type = nullptr) {
  DWORD size = 0;
  RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, type, nullptr, &size);
  std::vector<BYTE> bytes(size);
  RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, type, bytes.data(), &size);
  bytes.resize(size);
  return bytes;
}

// The flag is set before Commit, so the one CommitChanges in there covers both the flag and the
// value.
void CommitSaved(IModuleConfig* config, const GUID& id, double value) {
  ModuleConfig::ScopedVariant pending;
  pending.vt = VT_I4;
  pending.lVal = 1;
  config->SetValue(&ParamSavePending, &pending);
  Commit(config, id, value);
}

} // namespace

TEST_F(Settings, SavedSettingsReachTheNextFilter) {
  HKEY key;
  RegCreateKeyA(HKEY_CURRENT_USER, SettingsKey, &key);
  RegSetValueExA(key, "Other", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegCloseKey(key);
  {
    // The scope ends the first filter before the registry is examined, so a save made as late as
    // its destruction still counts.
    Harness first;
    CommitSaved(first.Config(), ParamInterval, 20);
  }
  // "Other" was planted beforehand and is gone: saving leaves "Options" as the sole value of the
  // key.
  EXPECT_EQ(std::vector<std::string>{"Options"}, ValueNames(SettingsKey));
  std::vector<BYTE> options = ValueBytes(SettingsKey, "Options");
  ASSERT_GE(options.size(), 24u);
  // The saved value starts like the stream: the first GUID byte is 0x66 and byte 20, the low byte
  // of the count, is 11.
  EXPECT_EQ(0x66, options[0]);
  EXPECT_EQ(11, options[20]);

  Harness second;
  EXPECT_EQ(20.0, GetNumber(second.Config(), ParamInterval));
}

TEST_F(Settings, PauseReplacesUnsavedChangesWithTheRegistryCopy) {
  Harness h;
  CommitSaved(h.Config(), ParamInterval, 20);
  ASSERT_EQ(S_OK, h.base->Pause()); // saves, reloads and clears the flag
  h.base->Stop();
  // The flag is clear by now, so 9 stays in memory while the registry still holds 20. The next
  // Pause loads that 20 over it.
  Commit(h.Config(), ParamInterval, 9);
  EXPECT_EQ(9.0, GetNumber(h.Config(), ParamInterval));
  ASSERT_EQ(S_OK, h.base->Pause());
  EXPECT_EQ(20.0, GetNumber(h.Config(), ParamInterval));
}

TEST_F(Settings, ReadableRegistryFormSharesOneValueForBothDensities) {
  Harness h;
  Commit(h.Config(), ParamInterval, 30);
  Commit(h.Config(), ParamTransparency, 40);
  BSTR key = Key(TestKey);
  ASSERT_EQ(S_OK, h.Config()->SaveToRegistry(HKEY_CURRENT_USER, key, TRUE));
  DWORD type = 0;
  // Interval and transparency share this value name. The 30 is overwritten by the 40, and loading
  // then gives 40 to both parameters.
  std::vector<BYTE> density = ValueBytes(TestKey, "[Noise] densiti", &type);
  EXPECT_EQ(DWORD(REG_BINARY), type);
  ASSERT_EQ(8u, density.size());
  EXPECT_EQ(40.0, *reinterpret_cast<double*>(density.data()));
  std::vector<BYTE> text = ValueBytes(TestKey, "[INFO] Current Device", &type);
  EXPECT_EQ(DWORD(REG_SZ), type);
  EXPECT_STREQ("Lumaveil", reinterpret_cast<char*>(text.data()));
  EXPECT_EQ(4u, ValueBytes(TestKey, "[Noise] position", &type).size());
  EXPECT_EQ(DWORD(REG_DWORD), type);

  Harness other;
  ASSERT_EQ(S_OK, other.Config()->LoadFromRegistry(HKEY_CURRENT_USER, key, TRUE));
  EXPECT_EQ(60.0, GetNumber(other.Config(), ParamInterval)); // pending until committed
  other.Config()->CommitChanges(nullptr);
  EXPECT_EQ(40.0, GetNumber(other.Config(), ParamInterval));
  EXPECT_EQ(40.0, GetNumber(other.Config(), ParamTransparency));
  SysFreeString(key);
}

TEST_F(Settings, MissingKeyIsCreatedAndChangesNothing) {
  Harness h;
  BSTR key = Key(TestKey);
  // The failed load leaves the key behind, newly created. It is deleted again so that the second
  // call, for the readable form, also starts without one and returns S_OK.
  EXPECT_EQ(E_UNEXPECTED, h.Config()->LoadFromRegistry(HKEY_CURRENT_USER, key, FALSE));
  HKEY handle;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, TestKey, 0, KEY_READ, &handle));
  RegCloseKey(handle);
  RegDeleteTreeA(HKEY_CURRENT_USER, TestKey);
  EXPECT_EQ(S_OK, h.Config()->LoadFromRegistry(HKEY_CURRENT_USER, key, TRUE));
  h.Config()->CommitChanges(nullptr);
  EXPECT_EQ(60.0, GetNumber(h.Config(), ParamInterval));
  SysFreeString(key);
}
