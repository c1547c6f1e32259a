// A stand-in for the system's DVD graph builder and navigator, whose own
// methods answer E_NOTIMPL under Wine: it hands out a real filter graph
// (whose IMediaEventSink feeds navigator events to the helper's event
// window) and answers domain, title time, volume and title attributes from
// its fields. Every navigator call is noted by name.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <dvdevcod.h>
#include <wrl/client.h>

#include "ComBase.h"

#include <atomic>
#include <string>
#include <vector>

// One object plays builder, control, information and command, so all four interfaces share one
// reference count and one set of fields. A test sets the answer fields, runs the helper, then
// reads the recorded arguments and Calls. The object starts with one reference that belongs to
// whoever created it, and it ends through Release.
class TDvdStandIn final : public IDvdGraphBuilder, public IDvdControl2, public IDvdInfo2, public IDvdCmd {
public:
  TDvdStandIn() {
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(Graph.GetAddressOf()));
  }

  Microsoft::WRL::ComPtr<IGraphBuilder> Graph;
  // Changing this raises no event; a test that wants the helper to notice a new domain sends
  // EC_DVD_DOMAIN_CHANGE itself.
  DVD_DOMAIN Domain = DVD_DOMAIN_Title;
  // Filled in the order hours, minutes, seconds, frames: {1, 2, 30, 12} is 1:02:30 and 12 frames.
  DVD_HMSF_TIMECODE TitleTime{};
  // Makes GetTotalTitleTime fail without touching its outputs, so the caller is left with whatever
  // its own structure held.
  bool TitleTimeFails = false;
  ULONG Titles = 0;
  // The size is reported as the stream count even beyond eight, which lets a test claim more
  // streams than the attributes can hold.
  std::vector<LCID> AudioLanguages;
  // Has to be set before the build it is meant for; success codes such as S_FALSE are passed on as
  // they are.
  HRESULT RenderResult = S_OK; // of RenderDvdVideoVolume
  bool HasVideoWindow = true;
  // The -1 coordinates mark that no position has been passed yet, since 0, 0 would be a valid
  // point.
  POINT SelectedAt{-1, -1}, ActivatedAt{-1, -1};
  // Stays all zero until PlayAtTime gets a time, and keeps the last one after that; a test that
  // plays several times resets it in between.
  DVD_HMSF_TIMECODE PlayedAt{};
  DVD_MENU_ID ShownMenu{};
  // Kept in call order and never cleared here, so a test clears it before the step it examines.
  // The waits on a command are noted as well, but the graph builder's methods are not.
  std::vector<std::string> Calls; // every navigator and information call, by name

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // IUnknown is a base of all four interfaces, so a plain conversion would be ambiguous. COM
    // also compares objects by this pointer, so it must be the same one whichever interface is
    // asked. The casts matter because each interface sits at its own address inside the object.
    if (riid == IID_IUnknown || riid == IID_IDvdGraphBuilder) *object = static_cast<IDvdGraphBuilder*>(this);
    else if (riid == IID_IDvdControl2) *object = static_cast<IDvdControl2*>(this);
    else if (riid == IID_IDvdInfo2) *object = static_cast<IDvdInfo2*>(this);
    else if (riid == IID_IDvdCmd) *object = static_cast<IDvdCmd*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // Reached only after a match, so a refused interface leaves the count alone and the pointer
    // null.
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    // The new count is kept in a local because the members are gone after the delete, and because
    // another thread may change the counter in the meantime.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // ---- IDvdGraphBuilder
  HRESULT WINAPI GetFiltergraph(IGraphBuilder **ppGB) override {
    if (!ppGB) return E_POINTER;
    return Graph.CopyTo(ppGB);
  }
  HRESULT WINAPI GetDvdInterface(REFIID riid,void **ppvIF) override {
    if (!ppvIF) return E_POINTER;
    *ppvIF = nullptr;
    if (riid == IID_IVideoWindow) return HasVideoWindow ? Graph->QueryInterface(riid, ppvIF) : E_NOINTERFACE;
    // Both interfaces come from this same object, so what the helper does through either of them
    // ends up in the same fields.
    if (riid == IID_IDvdInfo2 || riid == IID_IDvdControl2) return QueryInterface(riid, ppvIF);
    return E_NOINTERFACE;
  }
  // Nothing is rendered and pStatus is left unwritten, so a caller can rely on the result code
  // alone.
  HRESULT WINAPI RenderDvdVideoVolume(LPCWSTR lpcwszPathName,DWORD dwFlags,AM_DVD_RENDERSTATUS *pStatus) override {
    return RenderResult;
  }

  // ---- IDvdControl2
  HRESULT WINAPI PlayTitle(ULONG ulTitle,DWORD dwFlags,IDvdCmd **ppCmd) override {
    // The name alone is noted, not the title number, so a test can tell that a title was started
    // but not which one.
    Calls.push_back("PlayTitle");
    return Command(ppCmd);
  }
  // The pattern of the methods that are not played through: the name is noted before the refusal,
  // so a test still sees the attempt, and ppCmd is left untouched.
  HRESULT WINAPI PlayChapterInTitle(ULONG ulTitle,ULONG ulChapter,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayChapterInTitle");
    return E_NOTIMPL;
  }
  HRESULT WINAPI PlayAtTimeInTitle(ULONG ulTitle,DVD_HMSF_TIMECODE *pStartTime,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayAtTimeInTitle");
    return E_NOTIMPL;
  }
  // Succeeds without changing Domain; a test that needs the stop domain sets that field itself.
  HRESULT WINAPI Stop() override {
    Calls.push_back("Stop");
    return S_OK;
  }
  HRESULT WINAPI ReturnFromSubmenu(DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("ReturnFromSubmenu");
    return E_NOTIMPL;
  }
  HRESULT WINAPI PlayAtTime(DVD_HMSF_TIMECODE *pTime,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayAtTime");
    // Copies the time because the pointer belongs to the caller and need not outlive the call.
    // With a null pointer the last time is kept, yet the call still succeeds.
    if (pTime) PlayedAt = *pTime;
    return Command(ppCmd);
  }
  HRESULT WINAPI PlayChapter(ULONG ulChapter,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayChapter");
    return E_NOTIMPL;
  }
  HRESULT WINAPI PlayPrevChapter(DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayPrevChapter");
    return E_NOTIMPL;
  }
  HRESULT WINAPI ReplayChapter(DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("ReplayChapter");
    return E_NOTIMPL;
  }
  HRESULT WINAPI PlayNextChapter(DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayNextChapter");
    return E_NOTIMPL;
  }
  HRESULT WINAPI PlayForwards(double dSpeed,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayForwards");
    // The speed is accepted whatever its value and is not recorded.
    return Command(ppCmd);
  }
  HRESULT WINAPI PlayBackwards(double dSpeed,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayBackwards");
    return E_NOTIMPL;
  }
  HRESULT WINAPI ShowMenu(DVD_MENU_ID MenuID,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("ShowMenu");
    // Stored before the command is handed out, so the menu is already known when the caller starts
    // to wait on it.
    ShownMenu = MenuID;
    return Command(ppCmd);
  }
  HRESULT WINAPI Resume(DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("Resume");
    return E_NOTIMPL;
  }
  // The button methods from here to SelectAndActivateButton refuse; a menu choice is accepted
  // through the two position methods further down instead.
  HRESULT WINAPI SelectRelativeButton(DVD_RELATIVE_BUTTON buttonDir) override {
    Calls.push_back("SelectRelativeButton");
    return E_NOTIMPL;
  }
  HRESULT WINAPI ActivateButton() override {
    Calls.push_back("ActivateButton");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectButton(ULONG ulButton) override {
    Calls.push_back("SelectButton");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectAndActivateButton(ULONG ulButton) override {
    Calls.push_back("SelectAndActivateButton");
    return E_NOTIMPL;
  }
  HRESULT WINAPI StillOff() override {
    Calls.push_back("StillOff");
    return E_NOTIMPL;
  }
  HRESULT WINAPI Pause(WINBOOL bState) override {
    Calls.push_back("Pause");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectAudioStream(ULONG ulAudio,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("SelectAudioStream");
    // Succeeds for any stream number, even one beyond AudioLanguages, and does not keep the
    // number.
    return Command(ppCmd);
  }
  HRESULT WINAPI SelectSubpictureStream(ULONG ulSubPicture,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("SelectSubpictureStream");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetSubpictureState(WINBOOL bState,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("SetSubpictureState");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectAngle(ULONG ulAngle,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("SelectAngle");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectParentalLevel(ULONG ulParentalLevel) override {
    Calls.push_back("SelectParentalLevel");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectParentalCountry(BYTE bCountry[2]) override {
    Calls.push_back("SelectParentalCountry");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectKaraokeAudioPresentationMode(ULONG ulMode) override {
    Calls.push_back("SelectKaraokeAudioPresentationMode");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectVideoModePreference(ULONG ulPreferredDisplayMode) override {
    Calls.push_back("SelectVideoModePreference");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetDVDDirectory(LPCWSTR pszwPath) override {
    Calls.push_back("SetDVDDirectory");
    // The path is neither checked nor kept, so no disc or folder has to exist for the tests.
    return S_OK;
  }
  HRESULT WINAPI ActivateAtPosition(POINT point) override {
    Calls.push_back("ActivateAtPosition");
    // Takes the point as given, with no button looked up, so the test sees exactly the coordinates
    // the helper worked out.
    ActivatedAt = point;
    return S_OK;
  }
  HRESULT WINAPI SelectAtPosition(POINT point) override {
    Calls.push_back("SelectAtPosition");
    // Kept apart from ActivatedAt so that a test can tell moving over a button from pressing it.
    SelectedAt = point;
    return S_OK;
  }
  HRESULT WINAPI PlayChaptersAutoStop(ULONG ulTitle,ULONG ulChapter,ULONG ulChaptersToPlay,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayChaptersAutoStop");
    return E_NOTIMPL;
  }
  HRESULT WINAPI AcceptParentalLevelChange(WINBOOL bAccept) override {
    Calls.push_back("AcceptParentalLevelChange");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetOption(DVD_OPTION_FLAG flag,WINBOOL fState) override {
    Calls.push_back("SetOption");
    // Accepts any option and state, so setting options cannot make a build fail here.
    return S_OK;
  }
  HRESULT WINAPI SetState(IDvdState *pState,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("SetState");
    return E_NOTIMPL;
  }
  HRESULT WINAPI PlayPeriodInTitleAutoStop(ULONG ulTitle,DVD_HMSF_TIMECODE *pStartTime,DVD_HMSF_TIMECODE *pEndTime,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("PlayPeriodInTitleAutoStop");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetGPRM(ULONG ulIndex,WORD wValue,DWORD dwFlags,IDvdCmd **ppCmd) override {
    Calls.push_back("SetGPRM");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectDefaultMenuLanguage(LCID Language) override {
    Calls.push_back("SelectDefaultMenuLanguage");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectDefaultAudioLanguage(LCID Language,DVD_AUDIO_LANG_EXT audioExtension) override {
    Calls.push_back("SelectDefaultAudioLanguage");
    return E_NOTIMPL;
  }
  HRESULT WINAPI SelectDefaultSubpictureLanguage(LCID Language,DVD_SUBPICTURE_LANG_EXT subpictureExtension) override {
    Calls.push_back("SelectDefaultSubpictureLanguage");
    return E_NOTIMPL;
  }

  // ---- IDvdInfo2
  HRESULT WINAPI GetCurrentDomain(DVD_DOMAIN *pDomain) override {
    // Noted before the pointer check, so even a call that ends in E_POINTER counts as having asked
    // the navigator.
    Calls.push_back("GetCurrentDomain");
    if (!pDomain) return E_POINTER;
    *pDomain = Domain;
    return S_OK;
  }
  HRESULT WINAPI GetCurrentLocation(DVD_PLAYBACK_LOCATION2 *pLocation) override {
    Calls.push_back("GetCurrentLocation");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetTotalTitleTime(DVD_HMSF_TIMECODE *pTotalTime,ULONG *ulTimeCodeFlags) override {
    Calls.push_back("GetTotalTitleTime");
    // Returns before either output is written. The DVD test depends on this: its expected 1 h 2
    // min 1 s includes the hours and minutes from the earlier answer.
    if (TitleTimeFails) return VFW_E_DVD_INVALIDDOMAIN;
    *pTotalTime = TitleTime;
    // The frame rate flag is optional for the caller and is always 25 frames per second, whatever
    // TitleTime holds; pTotalTime is not optional when the call succeeds.
    if (ulTimeCodeFlags) *ulTimeCodeFlags = DVD_TC_FLAG_25fps;
    return S_OK;
  }
  HRESULT WINAPI GetCurrentButton(ULONG *pulButtonsAvailable,ULONG *pulCurrentButton) override {
    Calls.push_back("GetCurrentButton");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetCurrentAngle(ULONG *pulAnglesAvailable,ULONG *pulCurrentAngle) override {
    Calls.push_back("GetCurrentAngle");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetCurrentAudio(ULONG *pulStreamsAvailable,ULONG *pulCurrentStream) override {
    Calls.push_back("GetCurrentAudio");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetCurrentSubpicture(ULONG *pulStreamsAvailable,ULONG *pulCurrentStream,WINBOOL *pbIsDisabled) override {
    Calls.push_back("GetCurrentSubpicture");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetCurrentUOPS(ULONG *pulUOPs) override {
    Calls.push_back("GetCurrentUOPS");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetAllSPRMs(SPRMARRAY *pRegisterArray) override {
    Calls.push_back("GetAllSPRMs");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetAllGPRMs(GPRMARRAY *pRegisterArray) override {
    Calls.push_back("GetAllGPRMs");
    return E_NOTIMPL;
  }
  // Refuses although AudioLanguages is known: the languages are given out through
  // GetTitleAttributes alone.
  HRESULT WINAPI GetAudioLanguage(ULONG ulStream,LCID *pLanguage) override {
    Calls.push_back("GetAudioLanguage");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetSubpictureLanguage(ULONG ulStream,LCID *pLanguage) override {
    Calls.push_back("GetSubpictureLanguage");
    return E_NOTIMPL;
  }
  // Gives the same answer for every title number and never writes pMenu, so a caller must not read
  // the menu attributes after success.
  HRESULT WINAPI GetTitleAttributes(ULONG ulTitle,DVD_MenuAttributes *pMenu,DVD_TitleAttributes *pTitle) override {
    Calls.push_back("GetTitleAttributes");
    if (!pTitle) return E_POINTER;
    *pTitle = {};
    // Reports the full size while the loop below fills at most the eight entries the structure
    // has: with 12 languages the count says 12 and eight are set. Unused entries stay zero from
    // the reset above.
    pTitle->ulNumberOfAudioStreams = static_cast<ULONG>(AudioLanguages.size());
    for (std::size_t i = 0; i < AudioLanguages.size() && i < 8; ++i) pTitle->AudioAttributes[i].Language = AudioLanguages[i];
    return S_OK;
  }
  HRESULT WINAPI GetVMGAttributes(DVD_MenuAttributes *pATR) override {
    Calls.push_back("GetVMGAttributes");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetCurrentVideoAttributes(DVD_VideoAttributes *pATR) override {
    Calls.push_back("GetCurrentVideoAttributes");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetAudioAttributes(ULONG ulStream,DVD_AudioAttributes *pATR) override {
    Calls.push_back("GetAudioAttributes");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetKaraokeAttributes(ULONG ulStream,DVD_KaraokeAttributes *pAttributes) override {
    Calls.push_back("GetKaraokeAttributes");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetSubpictureAttributes(ULONG ulStream,DVD_SubpictureAttributes *pATR) override {
    Calls.push_back("GetSubpictureAttributes");
    return E_NOTIMPL;
  }
  // All four pointers have to be valid, as they are written without a check. The disc is always
  // side A of a single volume, and just the title count varies.
  HRESULT WINAPI GetDVDVolumeInfo(ULONG *pulNumOfVolumes,ULONG *pulVolume,DVD_DISC_SIDE *pSide,ULONG *pulNumOfTitles) override {
    Calls.push_back("GetDVDVolumeInfo");
    *pulNumOfVolumes = 1;
    *pulVolume = 1;
    *pSide = DVD_SIDE_A;
    *pulNumOfTitles = Titles;
    return S_OK;
  }
  HRESULT WINAPI GetDVDTextNumberOfLanguages(ULONG *pulNumOfLangs) override {
    Calls.push_back("GetDVDTextNumberOfLanguages");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDVDTextLanguageInfo(ULONG ulLangIndex,ULONG *pulNumOfStrings,LCID *pLangCode,enum DVD_TextCharSet *pbCharacterSet) override {
    Calls.push_back("GetDVDTextLanguageInfo");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDVDTextStringAsNative(ULONG ulLangIndex,ULONG ulStringIndex,BYTE *pbBuffer,ULONG ulMaxBufferSize,ULONG *pulActualSize,enum DVD_TextStringType *pType) override {
    Calls.push_back("GetDVDTextStringAsNative");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDVDTextStringAsUnicode(ULONG ulLangIndex,ULONG ulStringIndex,WCHAR *pchwBuffer,ULONG ulMaxBufferSize,ULONG *pulActualSize,enum DVD_TextStringType *pType) override {
    Calls.push_back("GetDVDTextStringAsUnicode");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetPlayerParentalLevel(ULONG *pulParentalLevel,BYTE pbCountryCode[2]) override {
    Calls.push_back("GetPlayerParentalLevel");
    return E_NOTIMPL;
  }
  // Chapter counts are not simulated, so code that needs them has to cope with a refusal here.
  HRESULT WINAPI GetNumberOfChapters(ULONG ulTitle,ULONG *pulNumOfChapters) override {
    Calls.push_back("GetNumberOfChapters");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetTitleParentalLevels(ULONG ulTitle,ULONG *pulParentalLevels) override {
    Calls.push_back("GetTitleParentalLevels");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDVDDirectory(LPWSTR pszwPath,ULONG ulMaxSize,ULONG *pulActualSize) override {
    Calls.push_back("GetDVDDirectory");
    return E_NOTIMPL;
  }
  HRESULT WINAPI IsAudioStreamEnabled(ULONG ulStreamNum,WINBOOL *pbEnabled) override {
    Calls.push_back("IsAudioStreamEnabled");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDiscID(LPCWSTR pszwPath,ULONGLONG *pullDiscID) override {
    Calls.push_back("GetDiscID");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetState(IDvdState **pStateData) override {
    Calls.push_back("GetState");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetMenuLanguages(LCID *pLanguages,ULONG ulMaxLanguages,ULONG *pulActualLanguages) override {
    Calls.push_back("GetMenuLanguages");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetButtonAtPosition(POINT point,ULONG *pulButtonIndex) override {
    Calls.push_back("GetButtonAtPosition");
    return E_NOTIMPL;
  }
  // Commands are handed out only through the ppCmd arguments, never looked up from an event.
  HRESULT WINAPI GetCmdFromEvent(LONG_PTR lParam1,IDvdCmd **pCmdObj) override {
    Calls.push_back("GetCmdFromEvent");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDefaultMenuLanguage(LCID *pLanguage) override {
    Calls.push_back("GetDefaultMenuLanguage");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDefaultAudioLanguage(LCID *pLanguage,DVD_AUDIO_LANG_EXT *pAudioExtension) override {
    Calls.push_back("GetDefaultAudioLanguage");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDefaultSubpictureLanguage(LCID *pLanguage,DVD_SUBPICTURE_LANG_EXT *pSubpictureExtension) override {
    Calls.push_back("GetDefaultSubpictureLanguage");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDecoderCaps(DVD_DECODER_CAPS *pCaps) override {
    Calls.push_back("GetDecoderCaps");
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetButtonRect(ULONG ulButton,RECT *pRect) override {
    Calls.push_back("GetButtonRect");
    return E_NOTIMPL;
  }
  HRESULT WINAPI IsSubpictureStreamEnabled(ULONG ulStreamNum,WINBOOL *pbEnabled) override {
    Calls.push_back("IsSubpictureStreamEnabled");
    return E_NOTIMPL;
  }

  // ---- IDvdCmd
  HRESULT WINAPI WaitForStart() override {
    // Returns at once, because the command counts as started as soon as it has been handed out.
    Calls.push_back("WaitForStart");
    return S_OK;
  }
  HRESULT WINAPI WaitForEnd() override {
    // Does not block either; the noted name is how a test learns that the helper waited for the
    // command to finish.
    Calls.push_back("WaitForEnd");
    return S_OK;
  }

private:
  // A finished command object (the stand-in itself).
  HRESULT Command(IDvdCmd** cmd) {
    if (cmd) {
      *cmd = this;
      AddRef();
    }
    return S_OK;
  }
  ~TDvdStandIn() = default;
  // Starts at 1 for the creator, who must adopt the pointer without adding a reference. It is
  // atomic so that references can be taken and dropped on different threads.
  std::atomic<ULONG> refs_{1};
};
