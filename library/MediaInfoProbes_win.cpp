/*
 * Asks DirectShow what a media file holds, in two ways, and hands the media types found to
 * TMediaInfo as plain bytes. The fast way loads the file into a source filter chosen by the format
 * key, alone or behind the system's file reader, and lists the types its pins offer. The other way
 * lets the media detector open the file and walks its output streams. Format blocks are only lent
 * to TMediaInfo for the length of a call and are freed straight after it.
 */
#include "MediaInfoProbes.h"

#include "DShowHlp.h"
#include "FilterLibrary.h"
#include "MediaType.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include <algorithm>
#include <iterator>

using Microsoft::WRL::ComPtr;
using dshowbase::DeleteMediaType;
using dshowbase::FreeMediaType;

namespace {

constexpr CLSID kCLSIDMediaDet = {0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
constexpr IID kIIDMediaDet = {0x65BD0710, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};

TGuid ToGuid(const GUID& g) {
  TGuid t;
  t.Data1 = g.Data1;
  t.Data2 = g.Data2;
  t.Data3 = g.Data3;
  std::copy(std::begin(g.Data4), std::end(g.Data4), t.Data4);
  return t;
}

// The result borrows the format block of mt, so it is good only until mt is freed. The size is
// forced to 0 when the pointer is null, so the two fields agree whatever cbFormat says.
TProbeMediaType ToProbeType(const AM_MEDIA_TYPE& mt) {
  TProbeMediaType t;
  t.MajorType = ToGuid(mt.majortype);
  t.SubType = ToGuid(mt.subtype);
  t.FormatType = ToGuid(mt.formattype);
  t.Format = mt.pbFormat;
  t.FormatSize = mt.pbFormat ? mt.cbFormat : 0;
  return t;
}

// The filter's first pin of the direction; nil on any failure. Nothing the
// probes run reads the language texts or the preferences: they run on the
// opening's thread, while the program may change or free both.
ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
  ComPtr<IPin> pin;
  // ReleaseAndGetAddressOf drops the pin of the round before; with a plain address its reference
  // would leak.
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION found;
    if (pin && SUCCEEDED(pin->QueryDirection(&found)) && found == direction) return pin;
  }
  return nullptr;
}

// Frees a type still held when the loop is left early, as by an exception out of AddFastInfoType.
struct TMediaTypeHolder {
  AM_MEDIA_TYPE* Type = nullptr;
  ~TMediaTypeHolder() {
    if (Type) DeleteMediaType(Type);
  }
};

class TDirectShowProbes final : public IMediaInfoProbes {
public:
  TDirectShowProbes(std::string folder, bool localFirst) : folder_(std::move(folder)), localFirst_(localFirst) {}
  bool UseFastInfo(TMediaInfo& info) override;
  bool UseMediaDet(TMediaInfo& info) override;
  bool HasMediaDet() override;

private:
  std::string folder_;
  bool localFirst_;
};

bool TDirectShowProbes::UseFastInfo(TMediaInfo& info) {
  const TFPUControlWord fpu;
  TLogScope scope("TMediaInfo.UseFastInfo(" + info.FileName + ")", "TMediaInfo.UseFastInfo");
  // Without a recognised format there is no key for the "format=" rule below.
  if (info.Info.FileFormat == "Unknown") {
    scope.Exit("TMediaInfo.UseFastInfo:Faltered");
    return false;
  }
  ComPtr<IGraphBuilder> graph;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                              IID_PPV_ARGS(&graph)))) {
    scope.Exit("TMediaInfo.UseFastInfo:Faltered");
    return false;
  }
  bool ok = false;
  {
    // This block ends before graph.Reset(), so the library, the filters and the pins let go of
    // their references while the graph still exists.
    TFilterLibrary library(folder_, localFirst_);
    TFilterInf row;
    ComPtr<IBaseFilter> source = library.CreateByRule("format=" + info.Info.FileFormat, row);
    ComPtr<IBaseFilter> reader;
    const std::u16string wide = classlib::AnsiToWide(info.FileName);
    // wchar_t has 16 bits on Windows, so the UTF-16 text can be passed on unchanged. The pointer
    // refers into wide, which must live as long as it is used.
    const auto* name = reinterpret_cast<const wchar_t*>(wide.c_str());
    if (source) {
      graph->AddFilter(source.Get(), L"src");
      HRESULT result = E_FAIL;
      ComPtr<IFileSourceFilter> fileSource;
      if (SUCCEEDED(source.As(&fileSource))) result = fileSource->Load(name, nullptr);
      // A filter that is no file source, or that refused the file, gets a second chance behind the
      // system's file reader, joined pin to pin with no filter in between. The result starts again
      // at E_FAIL, so a missing pin counts as a failure.
      if (!fileSource || FAILED(result)) {
        result = E_FAIL;
        if (SUCCEEDED(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       IID_PPV_ARGS(&reader)))) {
          graph->AddFilter(reader.Get(), L"rdr");
          ComPtr<IFileSourceFilter> readerFile;
          if (SUCCEEDED(reader.As(&readerFile))) readerFile->Load(name, nullptr);
          ComPtr<IPin> out = FindPin(reader.Get(), PINDIR_OUTPUT);
          ComPtr<IPin> in = FindPin(source.Get(), PINDIR_INPUT);
          if (out && in) result = graph->ConnectDirect(out.Get(), in.Get(), nullptr);
          if (FAILED(result)) {
            // The reader is also reset, because the clean-up below takes a set reader as one that
            // is still in the graph.
            graph->RemoveFilter(reader.Get());
            reader.Reset();
          }
        }
      }
      ok = SUCCEEDED(result);
    }
    LONGLONG duration = 0;
    ComPtr<IMediaSeeking> seeking;
    // Asked only once the file is loaded, as the graph gets the length from its filters. A failure
    // counts as 0, and the same length goes with every type listed below.
    if (SUCCEEDED(graph.As(&seeking)) && FAILED(seeking->GetDuration(&duration))) duration = 0;

    ComPtr<IEnumPins> pins;
    if (ok && SUCCEEDED(source->EnumPins(&pins))) {
      // Declared outside the pin loop, so that types from different pins share the one video
      // record.
      int videoIndex = -1;
      pins->Reset();
      ComPtr<IPin> pin;
      while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(pin->EnumMediaTypes(&types))) continue;
        types->Reset();
        TMediaTypeHolder type;
        while (types->Next(1, &type.Type, nullptr) == S_OK) {
          info.AddFastInfoType(ToProbeType(*type.Type), duration, videoIndex);
          // Next allocates each type and the caller must free it. The null that follows keeps the
          // holder from freeing it a second time.
          DeleteMediaType(type.Type);
          type.Type = nullptr;
        }
      }
    }
    if (ok) {
      if (reader) graph->RemoveFilter(reader.Get());
      graph->RemoveFilter(source.Get());
      info.AddComment("", "Used FastInfo");
      Log("FastInfo:SUCCEEDED");
    } else {
      Log("FastInfo:FAILED");
    }
  }
  graph.Reset();
  return ok;
}

bool TDirectShowProbes::HasMediaDet() {
  ComPtr<IMediaDet> det;
  return SUCCEEDED(CoCreateInstance(kCLSIDMediaDet, nullptr, CLSCTX_INPROC_SERVER, kIIDMediaDet,
                                    reinterpret_cast<void**>(det.GetAddressOf())));
}

bool TDirectShowProbes::UseMediaDet(TMediaInfo& info) {
  TLogScope scope("TMediaInfo.UseMediaDet(" + info.FileName + ")", "TMediaInfo.UseMediaDet");
  ComPtr<IMediaDet> det;
  if (FAILED(CoCreateInstance(kCLSIDMediaDet, nullptr, CLSCTX_INPROC_SERVER, kIIDMediaDet,
                              reinterpret_cast<void**>(det.GetAddressOf())))) {
    scope.Exit("TMediaInfo.UseMediaDet:Faltered");
    return false;
  }
  info.AddComment("", "Used MediaDet");
  const std::u16string wide = classlib::AnsiToWide(info.FileName);
  // The detector takes a BSTR, which must come from the SysAllocString family. It may be null when
  // memory runs out, hence the checks here and at the release.
  BSTR name = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
  long streams = 0;
  if (name && SUCCEEDED(det->put_Filename(name)) && SUCCEEDED(det->get_OutputStreams(&streams))) {
    for (long i = 0; i < streams; ++i) {
      // Selects the stream that the getters below answer for, so it has to come first.
      if (FAILED(det->put_CurrentStream(i))) continue;
      double length = 0;
      if (FAILED(det->get_StreamLength(&length))) length = 0;
      GUID major{};
      AM_MEDIA_TYPE type{};
      if (SUCCEEDED(det->get_StreamType(&major)) && SUCCEEDED(det->get_StreamMediaType(&type))) {
        double rate = 0;
        const bool rateKnown = major == MEDIATYPE_Video && SUCCEEDED(det->get_FrameRate(&rate));
        info.AddMediaDetType(ToProbeType(type), length, rateKnown, rate);
        // Frees only what the structure points to, since the structure itself is on the stack;
        // DeleteMediaType would free that as well.
        FreeMediaType(type);
      }
    }
  }
  if (name) SysFreeString(name);
  det.Reset();
  return true;
}

} // namespace

std::shared_ptr<IMediaInfoProbes> CreateDirectShowProbes(const std::string& programFolder, bool localFiltersFirst) {
  return std::make_shared<TDirectShowProbes>(programFolder, localFiltersFirst);
}
