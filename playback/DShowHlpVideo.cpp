// The helper's video window, colour back ends, screenshots and filter
// property pages.
#include "DShowHlp.h"

#include "DibFile.h"
#include "FileFrame.h"
#include "KnownFilters.h"
#include "VideoProcessor.h"

#include "CoreServices.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MediaType.h"
#include "MultiLog.h"
#include "SysUtils.h"
#include "SystemHelper.h"

#include <dxva2api.h>
#include <qedit.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <optional>
#include <vector>

using namespace classlib;

namespace {

const CLSID CLSID_MediaDetector = {0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
const IID IID_MediaDetector = {0x65BD0710, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
// The DivX decoder's settings interface.
const IID IID_DivXSettings = {0xD132EE97, 0x3E38, 0x4030, {0x8B, 0x17, 0x59, 0x16, 0x3B, 0x30, 0xA1, 0xF5}};
// The module of the DivX decoder among the known video decoders.
const char* const DivXDecoderServer = "SOFTWARE\\Classes\\CLSID\\{78766964-0000-0010-8000-00AA00389B71}\\InprocServer32";

// How long a screenshot waits for the graph to pause: this many state
// queries of up to one second each.
constexpr int PauseWaitTries = 10;

// Reads the default (unnamed) value of the key. A missing key, a failed read or a value that is
// not a string all give an empty string; a REG_EXPAND_SZ value is returned with its variables
// unexpanded.
std::string ReadLocalMachineString(const char* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  char buffer[MAX_PATH * 2] = {};
  // One byte less than the zeroed buffer, so the text stays terminated even if the registry value
  // was stored without a terminator. A value too long for it makes the query fail and gives an
  // empty string.
  DWORD size = sizeof buffer - 1, type = 0;
  const LONG result = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(h);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  // The size reported by the registry normally counts the terminator; strnlen keeps it out of the
  // string.
  return std::string(buffer, strnlen(buffer, size));
}

void ShowOSD(const std::string& text) {
  if (Core) Core->ShowOSDText(text);
}

// The DivX settings interface's methods by their slot in its table (the
// three IUnknown methods are 0 to 2).
struct TDivXLayout {
  // Both arrays run in the order brightness, contrast, saturation, which the colour methods below
  // use as their loop index.
  int Get[3];
  int Set[3];
};
constexpr TDivXLayout DivX4Layout{{11, 12, 13}, {7, 8, 9}};
constexpr TDivXLayout DivX5Layout{{12, 13, 14}, {6, 7, 8}};

using TDivXGetter = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, int*);
using TDivXSetter = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, int);

// Calls the method straight through the interface's function table, passing the object itself as
// the hidden first argument. The slot must come from the layout that matches the decoder's
// version, or a different method is called. The HRESULT is dropped: a getter that fails without
// writing leaves 0, which GetVideoColors turns into the neutral 50.
int DivXGet(IUnknown* divx, int slot) {
  int value = 0;
  reinterpret_cast<TDivXGetter>((*reinterpret_cast<void***>(divx))[slot])(divx, &value);
  return value;
}

void DivXSet(IUnknown* divx, int slot, int value) {
  reinterpret_cast<TDivXSetter>((*reinterpret_cast<void***>(divx))[slot])(divx, value);
}

// Null when the graph has no video decoder or the decoder lacks the interface. The lookup is made
// anew on each call, so callers hold the reference only while they use it.
ComPtr<IUnknown> DivXInterface(TDirectShowHelper& helper) {
  ComPtr<IUnknown> divx;
  if (ComPtr<IBaseFilter> decoder = helper.FindVideoDecoder())
    decoder->QueryInterface(IID_DivXSettings, reinterpret_cast<void**>(divx.GetAddressOf()));
  return divx;
}

// In the same order as the value arrays of GetVideoColors and SetVideoColors, since one index
// serves both.
constexpr UINT ProcAmps[] = {DXVA2_ProcAmp_Brightness, DXVA2_ProcAmp_Contrast, DXVA2_ProcAmp_Saturation};

double FromFixed(const DXVA2_Fixed32& f) { return f.Value + f.Fraction / 65536.0; }
DXVA2_Fixed32 ToFixed(double v) {
  DXVA2_Fixed32 f{};
  // Floor, not truncation, because Fraction is unsigned and counts upwards from Value. For -0.25
  // it gives Value -1 and Fraction 49152, which FromFixed reads back as -1 + 0.75 = -0.25.
  const double whole = std::floor(v);
  f.Value = static_cast<SHORT>(whole);
  f.Fraction = static_cast<USHORT>((v - whole) * 65536.0);
  return f;
}

// The renderer's current image; empty when it gives none.
std::vector<std::uint8_t> CurrentImage(IBasicVideo* video, const std::string& scope) {
  // Some renderers refuse the size query: the buffer is sized from the
  // video size, and the picture's length read from its header.
  long size = 0;
  if (FAILED(video->GetCurrentImage(&size, nullptr)) || size <= 0) {
    long width = 0, height = 0;
    video->GetVideoSize(&width, &height);
    // Room for the largest case expected: header, full palette and 32 bits per pixel, plus a small
    // reserve. A 320x240 video gives 40 + 1024 + 307200 + 64 = 308328 bytes. The lower bound of 1
    // keeps the size positive when the video size is unknown.
    size = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + std::max(width, 1L) * std::max(height, 1L) * 4 + 64;
  }
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(size), 0);
  const HRESULT hr = video->GetCurrentImage(&size, reinterpret_cast<long*>(dib.data()));
  if (FAILED(hr)) {
    LogHR(scope + ": BasicVideo.GetCurrentImage", hr);
    return {};
  }
  // The call may report a shorter length than was allocated. The result is cut to it but never
  // grown, and a length of zero or less gives an empty image.
  dib.resize(std::min<std::size_t>(dib.size(), static_cast<std::size_t>(std::max(size, 0L))));
  return dib;
}

// The visible child of the owner where the video window lies: the plain
// renderer's window. Its place is read relative to the owner's client
// area, or (as Wine gives it) on the screen.
HWND RendererWindow(HWND owner, IVideoWindow* videoWindow) {
  long left = 0, top = 0, width = 0, height = 0;
  if (FAILED(videoWindow->GetWindowPosition(&left, &top, &width, &height))) return nullptr;
  // All four edges must match exactly, so another child of the owner is not taken for the video
  // window unless it covers the same rectangle.
  const auto at = [&](const RECT& r) {
    return r.left == left && r.top == top && r.right - r.left == width && r.bottom - r.top == height;
  };
  for (HWND child = GetWindow(owner, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT screen{};
    GetWindowRect(child, &screen);
    RECT client = screen;
    // Mapping two points converts the whole rectangle. The screen copy is kept because the
    // position is compared in both coordinate systems.
    MapWindowPoints(HWND_DESKTOP, owner, reinterpret_cast<POINT*>(&client), 2);
    if (IsWindowVisible(child) && (at(client) || at(screen))) return child;
  }
  return nullptr;
}

} // namespace

// Does nothing unless the Enhanced Video Renderer is connected. With the aspect ratio mode off the
// picture fills the rectangle, so the caller must already have given it the right proportions. The
// null source rectangle leaves the shown part of the picture unchanged.
void TDirectShowHelper::SetVideoPosition(const RECT& rect) {
  if (!EVRDisplayControl || !IsFilterConnected(KnownVideoRenderers[vrEVR].CLSID)) return;
  EVRDisplayControl->SetAspectRatioMode(MFVideoARMode_None);
  RECT target = rect;
  EVRDisplayControl->SetVideoPosition(nullptr, &target);
}

// Each step covers a different renderer: the border colour goes through the video window, the
// repaint call reaches the Enhanced Video Renderer, and RepaintStill draws the paused picture of
// the plain ones.
void TDirectShowHelper::RepaintVideo() {
  if (VideoWindow) VideoWindow->put_BorderColor(0);
  if (EVRDisplayControl) EVRDisplayControl->RepaintVideo();
  RepaintStill();
}

// Draws the paused frame by hand: fetches the renderer's current image as a packed DIB and
// stretches it into the renderer's own child window. Any missing piece ends it quietly, as a
// repaint may come at any stage of playback.
void TDirectShowHelper::RepaintStill() {
  if (!HasVideo || !Graph || !VideoWindow || !MediaControl || !videoOwner_) return;
  if (!IsFilterConnected(KnownVideoRenderers[vrVideoRenderer].CLSID) &&
      !IsFilterConnected(KnownVideoRenderers[vrDefault].CLSID))
    return;
  // Only a paused renderer holds a picture it shows no more than once.
  OAFilterState state = State_Running;
  // A timeout of 0 asks without waiting, so painting is not held up. A graph still changing state
  // answers with something other than S_OK and is skipped.
  if (MediaControl->GetState(0, &state) != S_OK || state != State_Paused) return;
  HWND window = RendererWindow(videoOwner_, VideoWindow.Get());
  ComPtr<IBasicVideo> video;
  if (!window || FAILED(Graph.As(&video))) return;
  long left = 0, top = 0, width = 0, height = 0;
  if (FAILED(video->GetDestinationPosition(&left, &top, &width, &height))) return;
  const std::vector<std::uint8_t> dib = CurrentImage(video.Get(), "TDirectShowHelper.RepaintVideo");
  TDibLayout layout;
  // Also rejects the empty image CurrentImage returns on failure, before the header is read below.
  if (!ReadDibLayout(dib.data(), dib.size(), layout)) return;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  HDC dc = GetDC(window);
  SetStretchBltMode(dc, COLORONCOLOR);
  // A top-down DIB has a negative height, while the source rectangle needs a positive one. The
  // pixels start after the header and any masks or palette.
  StretchDIBits(dc, left, top, width, height, 0, 0, info->bmiHeader.biWidth, std::abs(info->bmiHeader.biHeight),
                dib.data() + layout.HeaderSize + layout.TableSize, info, DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(window, dc);
}

// Returns null when there is no processor or it does not offer the control interface. Otherwise
// the pointer leads to the filter's own settings: SetVideoColors changes the picture by writing
// through it.
TVideoSettings* TDirectShowHelper::GetVideoProcessorSettings() {
  ComPtr<IBaseFilter> processor = FindVideoProcessor();
  ComPtr<IVideoProcessor> control;
  TVideoSettings* settings = nullptr;
  if (processor &&
      SUCCEEDED(processor->QueryInterface(IID_IVideoProcessor, reinterpret_cast<void**>(control.GetAddressOf()))))
    control->GetSettings(&settings);
  return settings;
}

std::string TDirectShowHelper::GetFileVersion(const std::string& fileName) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
  if (size == 0) return {};
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(fileName.c_str(), 0, size, data.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The backslash asks for the root block. The pointer received leads into data, so it is valid
  // only while that buffer lives.
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return {};
  return Format("%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
}

// Names the back end that GetVideoColors and SetVideoColors branch on. The video processor comes
// first, but only once it knows its format; then the DivX decoder, whose module version decides
// which slot layout applies. Empty means that colours cannot be adjusted.
std::string TDirectShowHelper::GetColorInterface() {
  if (!Graph) return {};
  if (TVideoSettings* settings = GetVideoProcessorSettings(); settings && settings->FormatKnown) return "VideoProc";
  if (!DivXInterface(*this)) return {};
  const std::string module = ReadLocalMachineString(DivXDecoderServer);
  if (module.empty()) return {};
  const std::string version = GetFileVersion(module);
  if (version.empty()) return {};
  switch (version[0]) {
  case '4': return "DivX4";
  case '5':
  case '6':
  case '9': return "DivX5";
  default: return {};
  }
}

// Reports the colours as percentages with 50 as neutral, whatever scale the back end uses. All
// three are set to 50 first, so the caller has usable values on every path, including the early
// return.
void TDirectShowHelper::GetVideoColors(int& brightness, int& contrast, int& saturation) {
  int* values[] = {&brightness, &contrast, &saturation};
  for (int* v : values) *v = 50;
  const std::string name = GetColorInterface();
  if (name == "VideoProc") {
    // No null test is needed for the name's sake: GetColorInterface gives "VideoProc" only after
    // the same lookup has returned settings.
    TVideoSettings* s = GetVideoProcessorSettings();
    // Maps -100..100 to 0..100: -100 gives 0, 0 gives 50 and 40 gives 70. Integer division drops
    // the half, so 41 also reads as 70.
    brightness = (s->Brightness + 100) / 2;
    contrast = (s->Contrast + 100) / 2;
    saturation = (s->Saturation + 100) / 2;
  } else if (name == "DivX4" || name == "DivX5") {
    const TDivXLayout& layout = name == "DivX4" ? DivX4Layout : DivX5Layout;
    ComPtr<IUnknown> divx = DivXInterface(*this);
    // The same scale as the processor's: a raw 40 gives 40 / 2 + 50 = 70.
    for (int i = 0; i < 3; ++i) *values[i] = DivXGet(divx.Get(), layout.Get[i]) / 2 + 50;
  } else if (name == "MFVideoProc") {
    // Never chosen by GetColorInterface: the Enhanced Video Renderer's
    // processing amplifier, each value placed between its range's ends.
    DXVA2_ProcAmpValues current{};
    if (!EVRVideoProcessor || FAILED(EVRVideoProcessor->GetProcAmpValues(
                                  DXVA2_ProcAmp_Brightness | DXVA2_ProcAmp_Contrast | DXVA2_ProcAmp_Saturation,
                                  &current)))
      return;
    const DXVA2_Fixed32 read[] = {current.Brightness, current.Contrast, current.Saturation};
    for (int i = 0; i < 3; ++i) {
      DXVA2_ValueRange range{};
      // A value whose range cannot be read keeps its neutral 50; the others are still reported.
      if (FAILED(EVRVideoProcessor->GetProcAmpRange(ProcAmps[i], &range))) continue;
      const double lo = FromFixed(range.MinValue), hi = FromFixed(range.MaxValue);
      // The test avoids dividing by an empty range. Rounding is needed because ToFixed cuts the
      // fraction: 33% of a range 0 to 2 is stored as slightly under 0.66 and computes to 32.9994,
      // which truncation would show as 32.
      if (hi > lo) *values[i] = static_cast<int>(std::lround((FromFixed(read[i]) - lo) * 100 / (hi - lo)));
    }
  } else {
    ShowOSD(LangText("OSD.NoVideoInterface"));
  }
}

// Takes percentages, converts them to the back end's scale and writes them, then reads the colours
// again and shows those that changed.
void TDirectShowHelper::SetVideoColors(int brightness, int contrast, int saturation) {
  int old[3];
  GetVideoColors(old[0], old[1], old[2]);
  // Clamping lets ChangeVideoColors add its steps blindly: 95 + 10 arrives as 105 and becomes 100.
  const int wanted[3] = {std::clamp(brightness, 0, 100), std::clamp(contrast, 0, 100), std::clamp(saturation, 0, 100)};
  const std::string name = GetColorInterface();
  if (name == "VideoProc") {
    TVideoSettings* s = GetVideoProcessorSettings();
    // The inverse of the conversion in GetVideoColors: 70 is stored as 40 and reads back as (40 +
    // 100) / 2 = 70. The results are even, so no percentage is lost on the way.
    s->Brightness = wanted[0] * 2 - 100;
    s->Contrast = wanted[1] * 2 - 100;
    s->Saturation = wanted[2] * 2 - 100;
    // Raised last, once all three values are in place.
    s->TablesDirty = 1;
  } else if (name == "DivX4" || name == "DivX5") {
    const TDivXLayout& layout = name == "DivX4" ? DivX4Layout : DivX5Layout;
    ComPtr<IUnknown> divx = DivXInterface(*this);
    // Each value is read first, and the setter is called only for those that differ.
    for (int i = 0; i < 3; ++i)
      if (DivXGet(divx.Get(), layout.Get[i]) != wanted[i] * 2 - 100) DivXSet(divx.Get(), layout.Set[i], wanted[i] * 2 - 100);
  } else if (name == "MFVideoProc") {
    DXVA2_ProcAmpValues values{};
    DXVA2_Fixed32* fields[] = {&values.Brightness, &values.Contrast, &values.Saturation};
    for (int i = 0; i < 3; ++i) {
      DXVA2_ValueRange range{};
      if (!EVRVideoProcessor || FAILED(EVRVideoProcessor->GetProcAmpRange(ProcAmps[i], &range))) continue;
      // The percentage is placed linearly between the ends: 70 in a range of -100 to 100 becomes
      // -100 + 200 * 0.7 = 40.
      const double lo = FromFixed(range.MinValue), hi = FromFixed(range.MaxValue);
      *fields[i] = ToFixed(lo + (hi - lo) * wanted[i] / 100.0);
    }
    if (EVRVideoProcessor)
      EVRVideoProcessor->SetProcAmpValues(DXVA2_ProcAmp_Brightness | DXVA2_ProcAmp_Contrast | DXVA2_ProcAmp_Saturation,
                                          &values);
  } else {
    ShowOSD(LangText("OSD.NoVideoInterface"));
    // Nothing was written, so there is no change to read back and show.
    return;
  }
  // The message shows what the back end now holds, not what was asked for. Raising a value already
  // at 100 therefore shows nothing.
  int now[3];
  GetVideoColors(now[0], now[1], now[2]);
  static constexpr const char* keys[] = {"OSD.Brightness", "OSD.Contrast", "OSD.Saturation"};
  for (int i = 0; i < 3; ++i)
    if (now[i] != old[i]) ShowOSD(LangText(keys[i]) + " " + IntToStr(now[i]) + "%");
}

// Takes steps relative to the current percentages; a step of 0 asks for the value as it was read.
// The limits are applied in SetVideoColors.
void TDirectShowHelper::ChangeVideoColors(int brightness, int contrast, int saturation) {
  int b, c, s;
  GetVideoColors(b, c, s);
  SetVideoColors(b + brightness, c + contrast, s + saturation);
}

namespace {

// The first video stream's frame through the media detector: none when the
// detector cannot open the file, else whether a frame was written.
std::optional<bool> DetectorScreenShot(IMediaDet* det, const std::string& mediaFile, std::int64_t position,
                                       const std::string& shotFile) {
  BSTR name = SysAllocString(ToWide(mediaFile, MAX_PATH * 4).c_str());
  const HRESULT opened = det->put_Filename(name);
  SysFreeString(name);
  // Anything but a plain S_OK counts as not opened. The empty optional lets ScreenShot tell this
  // from a file that opened but has no video stream, which gives false.
  if (opened != S_OK) return std::nullopt;
  Log("ScreenShot with MediaDet");
  long streams = 0;
  TDirectShowHelper::Check(det->get_OutputStreams(&streams), "MediaDet.get_OutputStreams");
  for (long i = 0; i < streams; ++i) {
    TDirectShowHelper::Check(det->put_CurrentStream(i), "MediaDet.put_CurrentStream");
    GUID type = GUID_NULL;
    TDirectShowHelper::Check(det->get_StreamType(&type), "MediaDet.get_StreamType");
    if (type != MEDIATYPE_Video) continue;
    AM_MEDIA_TYPE mt{};
    TDirectShowHelper::Check(det->get_StreamMediaType(&mt), "MediaDet.get_StreamMediaType");
    // Used when the stream's format is not a plain VIDEOINFOHEADER, so that a bitmap of some size
    // is still requested.
    long width = 100, height = 100;
    if (mt.formattype == FORMAT_VideoInfo && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
      const BITMAPINFOHEADER& bmi = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
      width = bmi.biWidth;
      height = bmi.biHeight;
    }
    // Width and height have been copied by now; bmi referred into the format block released here.
    dshowbase::FreeMediaType(mt);
    BSTR target = SysAllocString(ToWide(shotFile, MAX_PATH * 4).c_str());
    // The position counts 100-nanosecond units and the detector wants seconds: 25000000 becomes
    // 2.5.
    const HRESULT hr = det->WriteBitmapBits(static_cast<double>(position) / 10000000.0, width, height, target);
    SysFreeString(target);
    // Checked after the string is freed, so that a failing check cannot skip the release.
    TDirectShowHelper::Check(hr, "MediaDet.WriteBitmapBits");
    return true;
  }
  return false;
}

// False when the DIB holds no picture or the file cannot be written.
bool WriteBitmapFile(const std::string& fileName, const std::vector<std::uint8_t>& dib) {
  TDibLayout layout;
  // Tested before the file is created, since CREATE_ALWAYS would already have emptied an existing
  // screenshot of that name.
  if (!ReadDibLayout(dib.data(), dib.size(), layout)) {
    Log("!TDirectShowHelper.ScreenShot: no picture in the image");
    return false;
  }
  HANDLE file = CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Log("!TDirectShowHelper.ScreenShot: CreateFile LE:[" + SysErrorMessage(GetLastError()) + "]");
    return false;
  }
  const auto header = BitmapFileHeader(layout);
  DWORD written = 0, pixels = 0;
  // Only the length given by the layout is written, which leaves out any spare bytes behind the
  // pixels. The byte counts are compared as well, so a short write counts as a failure.
  const bool done = WriteFile(file, header.data(), static_cast<DWORD>(header.size()), &written, nullptr) &&
                    WriteFile(file, dib.data(), static_cast<DWORD>(layout.Length()), &pixels, nullptr) &&
                    written == header.size() && pixels == layout.Length();
  CloseHandle(file);
  // A partly written bitmap is removed. The handle must be closed first, because it was opened
  // without delete sharing.
  if (!done) DeleteFileA(fileName.c_str());
  return done;
}

} // namespace

// True once the graph has settled, paused or stopped; callers needing a picture must still cope
// with an empty one. An intermediate result means that the change is still under way and is asked
// for again. Any other result is judged by the state alone, so a source that cannot cue data while
// paused is accepted too.
bool TDirectShowHelper::WaitForPause() {
  for (int i = 0; i < PauseWaitTries && MediaControl; ++i) {
    OAFilterState state = State_Running;
    const HRESULT hr = MediaControl->GetState(1000, &state);
    if (hr != VFW_S_STATE_INTERMEDIATE && (state == State_Paused || state == State_Stopped)) return true;
  }
  return false;
}

// Pauses the graph, takes the renderer's image and puts the playback state back. The position
// matters only when the first attempt yields no picture and the frame has to be cued again.
std::vector<std::uint8_t> TDirectShowHelper::RendererImage(std::int64_t position) {
  ComPtr<IBasicVideo> video;
  Check(Graph ? Graph.As(&video) : E_NOINTERFACE, "Graph.QueryInterface(IBasicVideo)");
  if (!MediaControl) return {};
  // Remembered for the end of the method; if the query leaves it untouched, the graph is treated
  // as stopped.
  OAFilterState before = State_Stopped;
  MediaControl->GetState(1000, &before);
  // Each state change waits only up to its deadline; a failed one is logged
  // by its check.
  const auto change = [this](void (TDirectShowHelper::*step)()) {
    // The exception ends here so that a failed pause cannot skip the code that restores the state.
    try {
      (this->*step)();
    } catch (const Exception&) {
    }
  };
  change(&TDirectShowHelper::Pause);
  const bool paused = WaitForPause();
  std::vector<std::uint8_t> dib;
  if (paused) {
    dib = CurrentImage(video.Get(), "TDirectShowHelper.ScreenShot");
    if (dib.empty() && MediaControl && MediaSeeking) {
      // A renderer paused while running may hold no picture until the next
      // frame arrives; a pause from stopped waits for the frame it cues.
      Log("TDirectShowHelper.ScreenShot: the frame is cued again");
      try {
        SetPositionsStopped(position, AM_SEEKING_AbsolutePositioning);
        if (WaitForPause()) dib = CurrentImage(video.Get(), "TDirectShowHelper.ScreenShot");
      } catch (const Exception&) {
        // Logged by the check; the state is restored below.
      }
    }
  } else {
    Log("!TDirectShowHelper.ScreenShot: the graph did not pause");
  }
  // A running graph is started again even if the pause failed. A stopped graph is stopped again
  // only when it did not reach the pause; otherwise it stays paused, as does one that was paused
  // before.
  if (before == State_Running)
    change(&TDirectShowHelper::Run);
  else if (before == State_Stopped && !paused)
    change(&TDirectShowHelper::Stop);
  return dib;
}

// Writes one frame as a bitmap, by one of two ways chosen in the preferences: the media detector,
// which opens the file itself, or the renderer's image with decoding from the file beside it.
// Returns true only if a picture was written.
bool TDirectShowHelper::ScreenShot(const std::string& mediaFile, std::int64_t position, const std::string& shotFile) {
  Log("+TDirectShowHelper.ScreenShot(FileName: " + mediaFile + ", NanoPos: " + IntToStr(position) +
      ", SSFileName: " + shotFile + ")");
  ComPtr<IMediaDet> det;
  Check(MediaDetFactory ? MediaDetFactory(det.GetAddressOf())
                        : CoCreateInstance(CLSID_MediaDetector, nullptr, CLSCTX_INPROC_SERVER, IID_MediaDetector,
                                           reinterpret_cast<void**>(det.GetAddressOf())),
        "CoCreateInstance");
  bool written = false;
  if (PrefsOrNone().ReadBool("FrontEnd.FastScreenShots")) {
    const std::optional<bool> detected = DetectorScreenShot(det.Get(), mediaFile, position, shotFile);
    // The renderer is not tried as a second way when the detector cannot open the file.
    if (!detected) return false;
    written = *detected;
  } else {
    Log("ScreenShot with BasicVideo");
    // The plain renderer's image is the frame it shows. The mixing
    // renderers' images are not reliable (some hand out black pictures):
    // their frame comes from the file, and from them only when there is no
    // file to decode.
    const bool plain = IsFilterConnected(KnownVideoRenderers[vrVideoRenderer].CLSID) ||
                       IsFilterConnected(KnownVideoRenderers[vrDefault].CLSID);
    // Streams and discs have no file that DecodeFileFrame could open.
    const bool localFile = !PlayingURL && !IsDVD && FileExists(mediaFile);
    std::vector<std::uint8_t> dib;
    // A plain renderer is asked first, with the file as fallback. For other renderers a local file
    // is decoded directly, without pausing playback; with a stream or disc the renderer is the
    // only source.
    if (plain || !localFile) dib = RendererImage(position);
    if (dib.empty() && localFile) dib = DecodeFileFrame(mediaFile, position, stateCalls_, StateChangeTimeout);
    // With an empty target name the image is still fetched, but nothing is written and the result
    // is false.
    if (!shotFile.empty() && !dib.empty()) written = WriteBitmapFile(shotFile, dib);
  }
  Log("-TDirectShowHelper.ScreenShot");
  return written;
}

// Shows the filter's own property pages in a modal frame. A filter without pages is an ordinary
// case and gets a message; other failures go through Check.
void TDirectShowHelper::ShowFilterProperties(HWND owner, IBaseFilter* filter) {
  if (!filter) return;
  ComPtr<ISpecifyPropertyPages> specify;
  const HRESULT hr =
      filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(specify.GetAddressOf()));
  if (hr == E_NOINTERFACE) {
    if (Core) Core->Alert(LangText("Error.NoProps"));
    return;
  }
  Check(hr, "Filter.QueryInterface(IID_ISpecifyPropertyPages)");
  CAUUID pages{};
  Check(specify->GetPages(&pages), "Specify.GetPages");
  // While the main window stays on top, the owner is raised likewise for as long as the frame is
  // open, so that the frame does not end up behind it.
  const bool onTop = frMain && frMain->StayOnTopActive();
  if (onTop) SetStayOnTop(owner, true);
  IUnknown* object = filter;
  // Lives until the method returns and so spans the whole time the property frame is open.
  const classlib::TApplication::TModalScope modal;
  const HRESULT shown = OleCreatePropertyFrame(owner, 0, 0, L"Tarvel stream", 1, &object, pages.cElems, pages.pElems,
                                               0, 0, nullptr);
  if (onTop) SetStayOnTop(owner, false);
  // GetPages leaves the array to its caller. Like the on-top state, it is dealt with before the
  // result is checked, so that a failure cannot skip it.
  CoTaskMemFree(pages.pElems);
  Check(shown, "OleCreatePropertyFrame");
}
