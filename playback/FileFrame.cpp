/*
 * Decodes a single frame of a file in a private filter graph, apart from the one that plays.
 * DecodeFileFrame builds the graph, seeks, pauses it and packs the sample that TLastSample caught
 * into a DIB. The sample arrives on a streaming thread, so a mutex guards it. Pause and Stop go
 * through the deadline caller, because a filter may hang; such a graph is abandoned, and reference
 * counting keeps its objects alive.
 */
#include "FileFrame.h"

#include "DShowHlp.h"
#include "ComBase.h"
#include "MediaType.h"
#include "MultiLog.h"

#include <qedit.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

const CLSID SampleGrabberClass = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID NullRendererClass = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Keeps a copy of the last sample that passes the grabber and is not
// preroll: in a paused graph, the one the renderer holds. Reference
// counted: a graph left to a hanging call may still call it.
class TLastSample final : public dshowbase::TOneInterfaceObject<ISampleGrabberCB> {
public:
  // Returns S_OK even for a sample it cannot use, so that the stream goes on.
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    BYTE* data = nullptr;
    const long length = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&data)) || !data || length <= 0) return S_OK;
    const bool preroll = sample->IsPreroll() == S_OK;
    std::lock_guard<std::mutex> lock(mutex_);
    // A preroll sample is kept only as a stopgap while there is nothing else. With prerolls A and
    // B followed by frame C, A is held until C replaces it.
    if (preroll && !bits_.empty()) return S_OK;
    bits_.assign(data, data + length);
    return S_OK;
  }
  // Not called here: BuildGrabGraph registers the callback with method 0, which selects SampleCB.
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

  // Returns a copy made under the lock, since a later sample may replace the bytes at any time.
  std::vector<std::uint8_t> Bits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bits_;
  }

private:
  std::mutex mutex_;
  std::vector<std::uint8_t> bits_;
};

// The result code is dropped; a class that cannot be created shows as a null pointer, which
// callers must test.
template <class T> ComPtr<T> Create(const CLSID& clsid) {
  ComPtr<T> object;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(T), reinterpret_cast<void**>(object.GetAddressOf()));
  return object;
}

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(&pins))) return nullptr;
  ComPtr<IPin> pin;
  // The previous pin is released before the next one is stored, so passing over pins leaks no
  // reference.
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION found;
    if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction) return pin;
  }
  return nullptr;
}

// The graph: the file's source, what intelligent connection puts between it
// and a sample grabber that takes only video of the subtype, and a null
// renderer, without a clock. False when no output of the source reaches
// the grabber.
bool BuildGrabGraph(IGraphBuilder* graph, const std::wstring& file, const GUID& subtype, ISampleGrabberCB* callback) {
  ComPtr<IBaseFilter> grabberFilter = Create<IBaseFilter>(SampleGrabberClass);
  ComPtr<IBaseFilter> renderer = Create<IBaseFilter>(NullRendererClass);
  ComPtr<ISampleGrabber> grabber;
  if (!grabberFilter || !renderer || FAILED(grabberFilter.As(&grabber))) return false;
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = subtype;
  type.formattype = FORMAT_VideoInfo;
  // The type must be set before the pins are connected: it makes intelligent connection insert the
  // decoder and converter that deliver this subtype.
  if (FAILED(grabber->SetMediaType(&type)) || FAILED(grabber->SetCallback(callback, 0))) return false;
  ComPtr<IBaseFilter> source;
  if (FAILED(graph->AddFilter(grabberFilter.Get(), L"Grabber")) || FAILED(graph->AddFilter(renderer.Get(), L"Null")) ||
      FAILED(graph->AddSourceFilter(file.c_str(), L"Source", &source)))
    return false;
  ComPtr<IPin> grabberIn = FirstPin(grabberFilter.Get(), PINDIR_INPUT);
  ComPtr<IPin> grabberOut = FirstPin(grabberFilter.Get(), PINDIR_OUTPUT);
  ComPtr<IPin> rendererIn = FirstPin(renderer.Get(), PINDIR_INPUT);
  if (!grabberIn || !grabberOut || !rendererIn) return false;
  bool reached = false;
  ComPtr<IEnumPins> pins;
  if (FAILED(source->EnumPins(&pins))) return false;
  ComPtr<IPin> pin;
  // A source may have several outputs. One that cannot lead to video of this type, such as audio,
  // fails to connect and the next is tried.
  while (!reached && pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
      reached = SUCCEEDED(graph->Connect(pin.Get(), grabberIn.Get()));
  }
  if (!reached || FAILED(graph->Connect(grabberOut.Get(), rendererIn.Get()))) return false;
  ComPtr<IMediaFilter> media;
  // Without a clock, samples are not held back until their presentation time.
  if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(media.GetAddressOf()))))
    media->SetSyncSource(nullptr);
  return true;
}

// The packed DIB of a sample's pixels in the grabber's connected type.
std::vector<std::uint8_t> PackedDib(ISampleGrabber* grabber, const std::vector<std::uint8_t>& bits) {
  AM_MEDIA_TYPE type{};
  if (bits.empty() || FAILED(grabber->GetConnectedMediaType(&type))) return {};
  std::vector<std::uint8_t> dib;
  if (type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    BITMAPINFOHEADER header = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    // Only the basic header is kept. The grabber accepts just RGB32 or RGB24, so the pixels are
    // uncompressed and need neither masks nor a palette.
    header.biSize = sizeof header;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(bits.size());
    dib.resize(sizeof header);
    std::memcpy(dib.data(), &header, sizeof header);
    dib.insert(dib.end(), bits.begin(), bits.end());
  }
  // Reached whether or not the format fitted, as the format block belongs to this function.
  dshowbase::FreeMediaType(type);
  return dib;
}

} // namespace

std::vector<std::uint8_t> DecodeFileFrame(const std::string& fileName, std::int64_t position, TDeadlineCaller& calls,
                                          DWORD timeoutMs) {
  Log("+DecodeFileFrame(" + fileName + ")");
  std::vector<std::uint8_t> dib;
  const std::wstring file = ToWide(fileName, MAX_PATH * 4);
  // RGB24 is tried in a fresh graph when RGB32 gives no picture.
  for (const GUID& subtype : {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24}) {
    ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph);
    if (!graph) break;
    const ComPtr<TLastSample> last = dshowbase::Adopt(new TLastSample);
    if (!BuildGrabGraph(graph.Get(), file, subtype, last.Get())) continue;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaSeeking> seeking;
    if (FAILED(graph.As(&control)) || FAILED(graph.As(&seeking))) continue;
    LONGLONG current = position;
    // Seeks before pausing, so that the pause cues the wanted frame instead of the first one.
    seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    // Paused, the renderer holds the frame at the position.
    const TTimedCallResult paused = calls.Call([control] { return control->Pause(); }, timeoutMs);
    OAFilterState state = State_Stopped;
    // Pause may return before the frame has arrived; S_OK from GetState confirms that the change
    // is complete.
    const bool ready = !paused.TimedOut && SUCCEEDED(paused.Result) && control->GetState(timeoutMs, &state) == S_OK &&
                       state == State_Paused;
    ComPtr<ISampleGrabber> grabber;
    ComPtr<IBaseFilter> grabberFilter;
    if (ready && SUCCEEDED(graph->FindFilterByName(L"Grabber", &grabberFilter)) && SUCCEEDED(grabberFilter.As(&grabber)))
      dib = PackedDib(grabber.Get(), last->Bits());
    // Skipped after a pause that timed out, as that call may still be inside the graph. The lambda
    // holds its own reference to the control, which a call outliving this function needs.
    if (!paused.TimedOut && calls.Call([control] { return control->Stop(); }, timeoutMs).TimedOut)
      Log("!DecodeFileFrame: the graph did not stop; it is left to itself");
    if (paused.TimedOut) Log("!DecodeFileFrame: the graph did not pause; it is left to itself");
    // A timeout also ends the attempts, so that the second subtype does not cost another full
    // wait.
    if (!dib.empty() || paused.TimedOut) break;
  }
  Log("-DecodeFileFrame" + std::string(dib.empty() ? "(no picture)" : ""));
  return dib;
}
