// Fills the helper's graph for one file: lets DirectShow render it, and
// when that fails builds it by hand from a source chosen by the file's
// format and a decoder for every free pin. Keeps a query-shaped text that
// names what was missing, and polls a network stream's title.
#pragma once

#include "DShowHlp.h"
#include "FilterLibrary.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The program's own AVI source filters, as the built-in filters provide
// them; each is empty until those filters are part of the program.
struct TOwnAVISources {
  // A single-file source, loaded through IFileSourceFilter.
  std::function<ComPtr<IBaseFilter>()> CreateAVISource;
  // A source that plays the parts of a split file as one.
  std::function<ComPtr<IBaseFilter>()> CreateMultiAVISource;
  std::function<HRESULT(IBaseFilter* source, const std::vector<std::string>& files)> LoadFiles;
};

class TAdvancedGraphBuilder : public classlib::TObject {
public:
  explicit TAdvancedGraphBuilder(TDirectShowHelper& helper);
  ~TAdvancedGraphBuilder() override;
  TAdvancedGraphBuilder(const TAdvancedGraphBuilder&) = delete;
  TAdvancedGraphBuilder& operator=(const TAdvancedGraphBuilder&) = delete;

  TDirectShowHelper& Helper;
  std::unique_ptr<TFilterLibrary> Library;
  bool FastRender = false;
  bool FirstAudioRenderer = true;
  std::string Format;
  std::string FailureText;
  bool AnyRendered = false;
  bool AllRendered = false;
  // The format key of the opened file's media information ("Unknown" when
  // it has none); set by the player.
  std::function<std::string()> MediaFormat;

  bool Render(const std::string& fileName);
  bool RenderMultiSource(const std::vector<std::string>& fileNames);
  void RemoveSubtitleFilters();
  void ResetState();
  void SetFailureText(const std::string& text) { FailureText = text; }
  std::string GetFormat(const std::string& fileName);
  bool BuildSource(const std::string& fileName);
  bool BuildAdvancedAVISource(const std::string& fileName);
  void RenderFreePins();
  std::vector<ComPtr<IPin>> GetFreeOutputPins();
  static bool IsOutputPin(IPin* pin);
  bool RenderPin(IPin* pin);
  bool RenderVideoPin(IPin* pin, IBaseFilter* decoder, const AM_MEDIA_TYPE& type, const std::string& name);
  bool RenderAudioPin(IPin* pin, IBaseFilter* decoder, const AM_MEDIA_TYPE& type, const std::string& name);
  bool RenderPinByFilter(IPin* pin, IBaseFilter* decoder, const std::string& name);
  bool InsertVideoDecoder(IPin* pin, IBaseFilter* decoder, const std::string& name);
  bool InsertAudioDecoder(IPin* pin, IBaseFilter* decoder, const AM_MEDIA_TYPE& type, const std::string& name);
  void PollStreamTitle();

  // The file the AviSynth template gives for fileName ("Temp.avs" in the
  // temporary folder), or fileName when the script is off or cannot hold
  // the name. Raises classlib::EStreamError when the template cannot be
  // read or the script cannot be written.
  std::string ApplyAviSynth(const std::string& fileName);

  static TOwnAVISources OwnSources;

private:
  // The helper gave the graph up during a building step (logged as the end
  // of a rendering that failed).
  bool GraphGivenUp();
  std::string RenderKey(const AM_MEDIA_TYPE& type, bool& video, bool& audio);
};
