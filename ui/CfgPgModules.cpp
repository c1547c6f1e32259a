// The module pages: the remote-control client, AviSynth scripts, the other
// player's plug-ins, forced DirectShow filters, system-wide hot keys and the
// shell's file types.
#include "CfgPgModules.h"

#include "CfgPgHelpers.h"
#include "CmdC.h"
#include "ConfigModules.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "Dialogs.h"
#include "ExplInt.h"
#include "FrontEnd.h"
#include "FileTypesRules.h"
#include "SysUtils.h"
#include "WinUtils.h"
#include "WinIRC.h"
#include "XMLTree.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace classlib;

// Holds the configuration pages for optional modules, each built the same way: the constructor
// places controls and wires events, Localize sets captions, LoadPrefs fills the controls and
// SavePrefs writes them back. The function-local host returned here is shared by the pages and
// carries callbacks into the rest of the program, each tested before it is called. Most edits wait
// in the controls until SavePrefs, but the WinLIRC switch acts on the running client at once and
// is set back from the preferences in FormDestroy. The file types page also keeps a snapshot of
// its check marks, so that saving touches just the rows that differ.
TConfigModuleHost& ConfigModuleHost() {
  static TConfigModuleHost host;
  return host;
}

namespace {
// Callers append folder names directly, so the value has to end in a backslash. Without Core it is
// empty and the paths become relative.
std::string ExeDir() { return Core ? Core->GetExeDir() : std::string(); }

// Asked afresh on each use and not kept, so the pages hold no pointer to a client that may go
// away. Null is a normal answer, and every caller tests for it.
TWinIRC* Client() { return ConfigModuleHost().WinIRC ? ConfigModuleHost().WinIRC() : nullptr; }

// Sets the box and runs its click handler when the state changes.
void LoadCheckClick(TCheckBox& box, std::string_view key, const std::function<void()>& click) {
  const bool on = PrefsOrNone().ReadBool(key);
  // An unchanged state skips the handler, so loading the page does not repeat its side effects.
  // The box is set before the call because the handler reads it.
  if (on == box.Checked()) return;
  box.SetChecked(on);
  click();
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  // Binary mode leaves the carriage returns in, and one is cut from the end of each line. A file
  // that cannot be opened gives no lines.
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A braced GUID in its strict form; false for anything else.
bool TextToGuid(const std::string& text, GUID& guid) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters; the 39th element of the wide buffer
  // stays zero as the terminator. The cast to unsigned char keeps bytes above 127 from being
  // sign-extended.
  if (text.size() != 38) return false;
  wchar_t wide[39] = {};
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return SUCCEEDED(IIDFromString(wide, &guid));
}

// Three pictures side by side, in the order of the state indexes in TimerTimer: 0 red for
// disconnected, 1 yellow for connecting, 2 green for connected. Picture 1, for instance, has its
// square from x 18 to 30. The fuchsia left around the squares is the mask colour given to
// AddMasked.
void DrawStatePictures(TBitmap& strip) {
  strip.SetSize(48, 16);
  TCanvas& canvas = strip.Canvas();
  canvas.Brush.Color = clFuchsia;
  canvas.FillRect({0, 0, 48, 16});
  const TColor colors[3] = {RGBColor(200, 40, 40), RGBColor(230, 180, 0), RGBColor(40, 170, 60)};
  canvas.Pen = TPen{clBlack};
  for (int i = 0; i < 3; ++i) {
    canvas.Brush.Color = colors[i];
    canvas.Rectangle({i * 16 + 2, 2, i * 16 + 14, 14});
  }
}
} // namespace

// ---- WinLIRC

TCPWinLIRC::TCPWinLIRC() {
  Place(GroupBox4, *this, 4, 0, 369, 81, "WinLIRC");
  Place(cbWIRCEnable, GroupBox4, 8, 16, 200, 17, "Use WinLIRC");
  Place(cbAutoLoad, GroupBox4, 8, 36, 200, 17, "Launch WinLIRC with Tarvel");
  Place(cbAutoStop, GroupBox4, 8, 56, 200, 17, "Stop WinLIRC on player exit");
  Place(gbState, GroupBox4, 212, 10, 150, 66, "");
  Place(imState, gbState, 8, 18, 16, 16);
  Place(lbState, gbState, 28, 19, 118, 16, "WinLIRC is offline");
  Place(BitBtn1, gbState, 8, 40, 64, 22, "Start");
  Place(BitBtn3, gbState, 78, 40, 64, 22, "Stop");
  Place(GroupBox2, *this, 4, 84, 369, 70, "Parametrs");
  Place(Label9, GroupBox2, 8, 18, 120, 14, "Server");
  Place(edWIRCsrv, GroupBox2, 8, 34, 150, 21, "127.0.0.1");
  Place(Label10, GroupBox2, 170, 18, 60, 14, "Port");
  Place(edWIRCport, GroupBox2, 170, 34, 60, 21, "8765");
  Place(Label1, *this, 8, 158, 200, 14, "");
  Place(edPath, *this, 8, 174, 330, 21, "WinLIRC\\WinLIRC.exe");
  Place(btPath, *this, 342, 174, 25, 21, "...");
  Place(GroupBox1, *this, 4, 198, 369, 150, "Options");
  Place(cbWIRCSound, GroupBox1, 8, 16, 200, 17, "Beep with WinLIRC messages");
  Place(cbShowUnhandled, GroupBox1, 8, 36, 200, 17, "Show unhandled buttons");
  Place(cbWIRCRepeatDelay, GroupBox1, 8, 56, 200, 17, "Keys auto-repeat delay");
  Place(GroupBox5, GroupBox1, 8, 76, 170, 50, "");
  Place(tbClickVol, GroupBox5, 6, 16, 158, 28);
  // The range is set here, before LoadPrefs sets a position.
  tbClickVol.SetRange(0, 100);
  Place(gbRepeatDelayValue, GroupBox1, 190, 76, 170, 50, "");
  Place(tbRepeatDelayVal, gbRepeatDelayValue, 6, 16, 158, 28);
  tbRepeatDelayVal.SetRange(50, 57);
  cbWIRCSound.SetChecked(true);
  cbShowUnhandled.SetChecked(true);
  TBitmap pictures;
  DrawStatePictures(pictures);
  ilState.AddMasked(pictures, clFuchsia);
  imState.Picture().SetSize(16, 16);
  // TimerTimer draws only when the state index changes, so the first picture has to be drawn here.
  ilState.Draw(imState.Picture().Canvas(), 0, 0, 0);
  cbWIRCEnable.OnClick = [this](TObject*) { cbWIRCEnableClick(); };
  cbWIRCRepeatDelay.OnClick = [this](TObject*) { cbRepeatDelay_OnClick(); };
  // The client is looked up at the click, not when the page is built, so the button also works
  // with a client created later.
  BitBtn1.OnClick = [](TObject*) {
    if (TWinIRC* client = Client()) client->StartServer();
  };
  BitBtn3.OnClick = [](TObject*) {
    if (TWinIRC* client = Client()) client->StopServer();
  };
  btPath.OnClick = [this](TObject*) { btPathClick(); };
  // Polls the client's state about three times a second; TimerTimer returns early while nothing
  // has changed.
  Timer.SetInterval(300);
  Timer.SetOnTimer([this](TObject*) { TimerTimer(); });
}

void TCPWinLIRC::Localize() {
  cbWIRCEnable.SetCaption(LangText("Config.WIRC.Enable"));
  cbAutoLoad.SetCaption(LangText("Config.WIRC.AutoLoad"));
  cbAutoStop.SetCaption(LangText("Config.WIRC.AutoStop"));
  Label9.SetCaption(LangText("Config.WIRC.Server"));
  Label10.SetCaption(LangText("Config.WIRC.Port"));
  cbWIRCSound.SetCaption(LangText("Config.WIRC.Sound"));
  GroupBox5.SetCaption(Padded(LangText("Config.WIRC.ClickLoudness")));
  cbWIRCRepeatDelay.SetCaption(LangText("Config.WIRC.Delay"));
  gbRepeatDelayValue.SetCaption(LangText("Config.WIRC.RepeatDelay"));
  cbShowUnhandled.SetCaption(LangText("Config.WIRC.ShowUnhandled"));
  Label1.SetCaption(LangText("Config.WIRC.LabelPath"));
  gbState.SetCaption(LangText("Config.WIRC.State"));
  lbState.SetCaption(LangText("Config.WIRC.Offline"));
  BitBtn1.SetCaption(LangText("Config.WIRC.Start"));
  BitBtn3.SetCaption(LangText("Command.105"));
  GroupBox2.SetCaption(LangText("Config.WIRC.Parametrs"));
  GroupBox1.SetCaption(LangText("Config.WIRC.Options"));
  // Runs after the offline caption is set, so a newly found connection replaces it at once instead
  // of at the next tick.
  TimerTimer();
}

void TCPWinLIRC::LoadPrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  // This box drives the running client, so a changed state has to go through its click handler;
  // the boxes below are just loaded.
  LoadCheckClick(cbWIRCEnable, "Modules.WinLIRC.Enabled", [this] { cbWIRCEnableClick(); });
  LoadCheck(cbAutoLoad, "Modules.WinLIRC.AutoLoad");
  LoadCheck(cbAutoStop, "Modules.WinLIRC.AutoStop");
  // Preferences hold ANSI text and the controls UTF-8, so every string is converted here and
  // converted back in SavePrefs.
  edWIRCsrv.SetText(AnsiToUtf8(prefs.ReadString("Modules.WinLIRC.Server")));
  edWIRCport.SetText(AnsiToUtf8(prefs.ReadString("Modules.WinLIRC.Port")));
  LoadCheck(cbWIRCRepeatDelay, "Modules.WinLIRC.RepeatDelay");
  LoadCheck(cbWIRCSound, "Modules.WinLIRC.Sound.Enabled");
  LoadCheck(cbShowUnhandled, "Modules.WinLIRC.ShowUnhandled");
  edPath.SetText(AnsiToUtf8(prefs.ReadString("Modules.WinLIRC.Server.Path")));
  tbClickVol.SetPosition(prefs.ReadInteger("Modules.WinLIRC.Sound.Volume"));
  tbRepeatDelayVal.SetPosition(prefs.ReadInteger("Modules.WinLIRC.RepeatDelayValue"));
  // The slider's enabled state follows the box loaded above, so it is brought into line once
  // loading is done.
  cbRepeatDelay_OnClick();
}

void TCPWinLIRC::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  SaveCheck(cbWIRCEnable, "Modules.WinLIRC.Enabled");
  SaveCheck(cbAutoLoad, "Modules.WinLIRC.AutoLoad");
  prefs.WriteString("Modules.WinLIRC.Server", Utf8ToAnsi(edWIRCsrv.Text()));
  prefs.WriteString("Modules.WinLIRC.Port", Utf8ToAnsi(edWIRCport.Text()));
  SaveCheck(cbWIRCSound, "Modules.WinLIRC.Sound.Enabled");
  SaveCheck(cbWIRCRepeatDelay, "Modules.WinLIRC.RepeatDelay");
  SaveCheck(cbShowUnhandled, "Modules.WinLIRC.ShowUnhandled");
  prefs.WriteString("Modules.WinLIRC.Server.Path", Utf8ToAnsi(edPath.Text()));
  prefs.WriteInteger("Modules.WinLIRC.Sound.Volume", tbClickVol.Position());
  prefs.WriteInteger("Modules.WinLIRC.RepeatDelayValue", tbRepeatDelayVal.Position());
  SaveCheck(cbAutoStop, "Modules.WinLIRC.AutoStop");
}

void TCPWinLIRC::FormDestroy() {
  // Stopped first, so that no tick reaches the controls while the page is being taken down.
  Timer.SetEnabled(false);
  // A switch left unsaved (Cancel) does not outlive the dialog.
  if (TWinIRC* client = Client()) client->SetEnabled(PrefsOrNone().ReadBool("Modules.WinLIRC.Enabled"));
  TConfigPageForm::FormDestroy();
}

// Takes effect on the running client straight away, before anything is saved. FormDestroy later
// sets the client to the stored value, which is the new one if SavePrefs has run.
void TCPWinLIRC::cbWIRCEnableClick() {
  TWinIRC* client = Client();
  if (!client) return;
  client->SetEnabled(cbWIRCEnable.Checked());
  // The client's own timer waits for the stored switch, which changes on OK.
  if (cbWIRCEnable.Checked()) client->Connect();
}

void TCPWinLIRC::cbRepeatDelay_OnClick() { tbRepeatDelayVal.SetEnabled(cbWIRCRepeatDelay.Checked()); }

// Maps the client to a picture index and a text. Connected is tested before Connecting, so it wins
// if both are set, and a missing client counts as disconnected.
void TCPWinLIRC::TimerTimer() {
  const TWinIRC* client = Client();
  int index = 0;
  const char* text = "Disconnected";
  if (client && client->Connected) {
    index = 2;
    text = "Connected";
  } else if (client && client->Connecting) {
    index = 1;
    text = "Connecting";
  }
  // Avoids repainting on every tick. StateIndex must therefore match what the picture shows, and
  // it is updated last, after both picture and label.
  if (index == StateIndex) return;
  TBitmap& picture = imState.Picture();
  // The pictures are masked, so drawing one leaves its surroundings untouched; without this fill
  // the old state would remain there.
  picture.Canvas().Brush.Color = clBtnFace;
  picture.Canvas().FillRect({0, 0, 16, 16});
  ilState.Draw(picture.Canvas(), 0, 0, index);
  imState.Invalidate();
  lbState.SetCaption(text);
  StateIndex = index;
}

void TCPWinLIRC::btPathClick() {
  TOpenDialog dialog;
  // Must be paired with the call after Execute. Cancelling the dialog passes through that call too
  // and leaves the path as it was.
  LendTopmostForDialog(true);
  dialog.Filter = "Exe files (*.exe)|*.exe|Any File (*.*)|*.*";
  const std::string path = Utf8ToAnsi(edPath.Text());
  dialog.InitialDir = ExtractFilePath(path);
  // The folder of the typed path is used only if the file exists; otherwise browsing starts in the
  // WinLIRC folder below the program.
  if (!FileExists(path)) dialog.InitialDir = ExeDir() + "WinLIRC";
  dialog.FileName = "*.exe";
  if (dialog.Execute(HandleAllocated() ? Handle() : nullptr)) edPath.SetText(AnsiToUtf8(dialog.FileName));
  LendTopmostForDialog(false);
}

// ---- AviSynth

TCPAviSynth::TCPAviSynth() {
  Place(cbUseAviSynth, *this, 8, 8, 360, 17, "Open files through Avisynth script");
  Place(lbScript, *this, 8, 32, 120, 305);
  // Sorting decides the row numbers, which is why LoadScripts looks for the stored script by its
  // text after the list is filled.
  lbScript.SetSorted(true);
  Place(mmScript, *this, 134, 32, 290, 305);
  TFont tahoma = mmScript.Font();
  tahoma.Name = "Tahoma";
  mmScript.SetFont(tahoma);
  mmScript.SetScrollBars(ssVertical);
  mmScript.SetWordWrap(false);
  lbScript.OnClick = [this](TObject*) { lbScriptClick(); };
}

void TCPAviSynth::Localize() { cbUseAviSynth.SetCaption(LangText("Config.AviSynth.UseScript")); }

void TCPAviSynth::LoadPrefs() {
  LoadCheck(cbUseAviSynth, "Modules.AviSynth.Enabled");
  LoadScripts();
}

void TCPAviSynth::LoadScripts() {
  lbScript.Clear();
  // A Windows wildcard with a three-letter extension can also match longer extensions through
  // short file names, so the extension is compared again, ignoring case.
  for (const std::string& name : FindFileNames(ExeDir() + "Plugins\\AviSynth\\*.AVS"))
    if (SameText(ExtractFileExt(name), ".AVS")) lbScript.Add(AnsiToUtf8(name));
  // The first row is the fallback; the loop below moves the selection if the stored script is
  // still in the folder.
  lbScript.SetItemIndex(0);
  const std::string stored = AnsiToUtf8(PrefsOrNone().ReadString("Modules.AviSynth.Script"));
  for (int i = 0; i < lbScript.Count(); ++i)
    if (lbScript[i] == stored) lbScript.SetItemIndex(i);
  // Called directly so that the memo shows the script selected by the code above.
  lbScriptClick();
}

void TCPAviSynth::lbScriptClick() {
  const int row = lbScript.ItemIndex();
  // With no row selected, as in an empty folder, the memo is left alone.
  if (row < 0) return;
  mmScript.Clear();
  std::vector<std::string> lines = ReadLines(ExeDir() + "Plugins\\AviSynth\\" + Utf8ToAnsi(lbScript[row]));
  // The file is taken as ANSI text; each line is converted for the memo.
  for (std::string& line : lines) line = AnsiToUtf8(line);
  mmScript.SetLines(lines);
}

void TCPAviSynth::SavePrefs() {
  SaveCheck(cbUseAviSynth, "Modules.AviSynth.Enabled");
  // Without a selection the stored script name is kept. The name is written with its extension and
  // without its folder, the form LoadScripts compares with.
  const int row = lbScript.ItemIndex();
  if (row >= 0) PrefsOrNone().WriteString("Modules.AviSynth.Script", Utf8ToAnsi(lbScript[row]));
}

// ---- WinAMP

TCPWinAMP::TCPWinAMP() {
  Place(cbEmulWinAMP, *this, 8, 8, 360, 17, "Emulate WinAMP window");
  Place(lblGplugins, *this, 8, 32, 200, 14, "General plugins");
  Place(lbWAPlug, *this, 8, 48, 416, 289);
  lbWAPlug.OnDblClick = [this](TObject*) { lbWAPlugDblClick(); };
}

void TCPWinAMP::Localize() { cbEmulWinAMP.SetCaption(LangText("Config.WinAMP.Emulate")); }

void TCPWinAMP::LoadPrefs() {
  // A row number is later passed to ConfigurePlugin as the plug-in's index, so the list must keep
  // the order of PluginNames and must not be sorted.
  lbWAPlug.Clear();
  if (ConfigModuleHost().PluginNames)
    for (const std::string& name : ConfigModuleHost().PluginNames()) lbWAPlug.Add(AnsiToUtf8(name));
  LoadCheck(cbEmulWinAMP, "WinAMP.Emulate");
}

void TCPWinAMP::SavePrefs() { SaveCheck(cbEmulWinAMP, "WinAMP.Emulate"); }

void TCPWinAMP::lbWAPlugDblClick() {
  const int row = lbWAPlug.ItemIndex();
  if (row < 0 || !ConfigModuleHost().ConfigurePlugin) return;
  ConfigModuleHost().ConfigurePlugin(row);
  // Brings the configuration dialog forward again after the plug-in's own window has been called
  // up.
  if (frConfig) frConfig->BringDialogToFront();
}

// ---- DirectShow

TCPDirectShow::TCPDirectShow() {
  Place(cbFastRender, *this, 8, 8, 360, 17, "Fast file open");
  Place(cbLocalFiltersPriority, *this, 8, 28, 360, 17, "Local filters priority");
  Place(cbJoinParts, *this, 8, 48, 360, 17, "Join splitted files");
  Place(cbDisableSubs, *this, 8, 68, 360, 17, "Disable internal subtitles");
  cbFastRender.SetHint("Экспериментальная функция, возможны вылеты программы.");
  cbJoinParts.SetHint("Позволяет несколько файлов с одинаковыми именами объеденить в 1 поток воспроизведения.");
  Place(gbFilters, *this, 4, 92, 420, 245, "");
  Place(lbDSPlug, gbFilters, 8, 18, 404, 186);
  // The rows hold class ids as text, and the readable names are looked up only while painting.
  // Loading, saving and the property pages all rely on the row text staying an id.
  lbDSPlug.SetStyle(lbOwnerDrawFixed);
  lbDSPlug.SetItemHeight(13);
  Place(btDSPlugAdd, gbFilters, 8, 210, 100, 25, "Add");
  Place(bbDSPlugProps, gbFilters, 114, 210, 100, 25, "Properties");
  Place(btDSPlugRemove, gbFilters, 220, 210, 100, 25, "Remove");
  lbDSPlug.OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
    // Painting can be asked for without a valid row, so the index is checked before the text is
    // read.
    if (index < 0 || index >= lbDSPlug.Count()) return;
    GUID clsid{};
    const std::string text =
        TextToGuid(lbDSPlug[index], clsid) ? TDirectShowHelper::GetFilterFriendlyName(clsid) : std::string("Unknown");
    TCanvas& canvas = lbDSPlug.Canvas();
    canvas.Brush.Color = (state & odSelected) ? (clSystemColor | COLOR_HIGHLIGHT) : clWindow;
    canvas.Font.Color = (state & odSelected) ? (clSystemColor | COLOR_HIGHLIGHTTEXT) : clWindowText;
    canvas.FillRect(rect);
    canvas.TextOut(rect.Left + 1, rect.Top, AnsiToUtf8(text));
  };
  btDSPlugAdd.OnClick = [this](TObject*) { btDSPlugAddClick(); };
  btDSPlugRemove.OnClick = [this](TObject*) { btDSPlugRemoveClick(); };
  bbDSPlugProps.OnClick = [this](TObject*) { bbDSPlugPropsClick(); };
  lbDSPlug.OnDblClick = [this](TObject*) { bbDSPlugPropsClick(); };
}

void TCPDirectShow::Localize() {
  cbFastRender.SetCaption(LangText("Config.DirectShow.FastRender"));
  cbLocalFiltersPriority.SetCaption(LangText("Config.DirectShow.LocalFiltersPriority"));
  cbJoinParts.SetCaption(LangText("Config.DirectShow.JoinParts"));
  cbDisableSubs.SetCaption(LangText("Config.DirectShow.DisableSubs"));
  gbFilters.SetCaption(Padded(LangText("Config.DirectShow.LoadFilters")));
  btDSPlugAdd.SetCaption(LangText("Config.DirectShow.Add"));
  bbDSPlugProps.SetCaption(LangText("Config.DirectShow.Properties"));
  btDSPlugRemove.SetCaption(LangText("Config.DirectShow.Remove"));
}

void TCPDirectShow::LoadPrefs() {
  std::vector<std::string> rows;
  // Entries are shown as stored, even if they are no valid id; those are painted as "Unknown" and
  // can still be removed.
  PrefsOrNone().ReadList("Modules.DirectShow.ForceFilters", rows);
  lbDSPlug.SetItems(rows);
  LoadCheck(cbFastRender, "Modules.DirectShow.FastRender");
  LoadCheck(cbLocalFiltersPriority, "Modules.DirectShow.LocalFiltersPriority");
  LoadCheck(cbJoinParts, "Modules.DirectShow.JoinParts");
  LoadCheck(cbDisableSubs, "Modules.DirectShow.DisableSubs");
}

void TCPDirectShow::SavePrefs() {
  std::string joined;
  // A comma goes before each row but the first, so rows A and B become "A,B". An empty list writes
  // an empty string, which clears the old setting.
  for (int i = 0; i < lbDSPlug.Count(); ++i) joined += (i ? "," : "") + lbDSPlug[i];
  PrefsOrNone().WriteString("Modules.DirectShow.ForceFilters", joined);
  SaveCheck(cbFastRender, "Modules.DirectShow.FastRender");
  SaveCheck(cbLocalFiltersPriority, "Modules.DirectShow.LocalFiltersPriority");
  SaveCheck(cbJoinParts, "Modules.DirectShow.JoinParts");
  SaveCheck(cbDisableSubs, "Modules.DirectShow.DisableSubs");
}

void TCPDirectShow::btDSPlugAddClick() {
  // Tested before the top-most band is lent, so this early return leaves nothing to take back.
  if (!ConfigModuleHost().ChooseFilter) return;
  LendTopmostForDialog(true);
  GUID clsid{};
  const bool chosen = ConfigModuleHost().ChooseFilter(HandleAllocated() ? Handle() : nullptr, clsid);
  LendTopmostForDialog(false);
  // No row chosen gives the null class, which no graph can take.
  if (chosen && clsid != GUID_NULL) lbDSPlug.Add(GUIDToString(clsid));
}

void TCPDirectShow::btDSPlugRemoveClick() {
  const int row = lbDSPlug.ItemIndex();
  // The index is -1 when no row is selected.
  if (row >= 0) lbDSPlug.Delete(row);
}

void TCPDirectShow::bbDSPlugPropsClick() {
  const int row = lbDSPlug.ItemIndex();
  if (row >= 0) ShowFilterPages(lbDSPlug[row]);
}

// Creates an instance of the filter just to show its property pages; the ComPtr releases it on
// return. Text that is no class id, or a filter that cannot be created, ends the call without a
// message.
void TCPDirectShow::ShowFilterPages(const std::string& text) {
  GUID clsid{};
  if (!TextToGuid(text, clsid)) return;
  ComPtr<IBaseFilter> filter = TDirectShowHelper::CreateFilterByCLSID(clsid);
  if (!filter || !ConfigModuleHost().ShowFilterProperties) return;
  ConfigModuleHost().ShowFilterProperties(HandleAllocated() ? Handle() : nullptr, filter.Get());
}

// ---- Global keys

namespace {
// Row descriptions: the language keys of the twelve rows.
const char* const GlobalKeyRows[12] = {"Command.102", "Command.152", "Command.153", "Command.154",
                                       "Command.155", "Command.401", "Command.402", "Command.403",
                                       "Command.251", "Command.250", nullptr,       "Command.459"};

// Null if any link from Core to the node is missing. LoadKeys then leaves the cells alone, while
// SavePrefs adds the node.
TXMLNode* GlobalKeysNode() {
  return Core && Core->PrefsTree && Core->PrefsTree->Root ? Core->PrefsTree->Root->FindChild("GlobalKeys") : nullptr;
}

// The "Name" of the built-in defaults' row (position c), empty when none.
std::string DefaultKeyName(std::size_t c) {
  // The defaults are read anew on each call. A failure to load them ends in the empty name, so
  // saving the other rows can go on.
  try {
    TResourceStream resource("InitPrefs");
    TXMLTree defaults;
    defaults.LoadFromStream(resource);
    const TXMLNode* keys = defaults.Root ? defaults.Root->FindChild("GlobalKeys") : nullptr;
    if (keys && c < keys->ChildCount()) return keys->Child(c)->GetAttr("Name");
  } catch (const std::exception&) {
  }
  return "";
}
} // namespace

TCPGlobalKeys::TCPGlobalKeys() {
  Place(cbEnabled, *this, 8, 8, 360, 17, "Enable system wide keys");
  Place(cbMMKeys, *this, 8, 28, 360, 17, "Use multimedia keys");
  Place(sgCommands, *this, 8, 52, 424, 285);
  cbEnabled.SetHint("Регистрация Глобальных Клавиш действующих для плеера из любого приложения.");
  cbMMKeys.SetHint("Задействовать Мультимедийные кнопки вашей клавиатуры (Пауза,Стоп и т.д)");
  sgCommands.SetColCount(2);
  // One caption row and the twelve rows of GlobalKeyRows. Grid row n belongs to entry n - 1 there
  // and to child n - 1 of the "GlobalKeys" node.
  sgCommands.SetRowCount(13);
  sgCommands.SetFixedCols(0);
  sgCommands.SetFixedRows(1);
  sgCommands.SetColWidths(0, 208);
  sgCommands.SetColWidths(1, 208);
  sgCommands.SetDefaultRowHeight(20);
  sgCommands.OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { sgCommandsKeyDown(key, shift); };
  sgCommands.OnDrawCell = [this](TObject*, int col, int row, const TRect& rect, TGridDrawState) {
    DrawGroupHeadingCell(sgCommands, col, row, rect);
  };
  cbEnabled.OnClick = [this](TObject*) { OnClick(); };
}

void TCPGlobalKeys::Localize() {
  cbEnabled.SetCaption(LangText("Config.GlobalKeys.Enabled"));
  cbMMKeys.SetCaption(LangText("Config.GlobalKeys.MMKeys"));
  sgCommands.SetCells(0, 0, LangText("Config.GlobalKeys.Description"));
  sgCommands.SetCells(1, 0, LangText("Config.GlobalKeys.Keys"));
  // The null entry at index 10, grid row 11, stands for a row that names two commands, so its text
  // is joined from two captions.
  for (int i = 0; i < 12; ++i)
    sgCommands.SetCells(0, i + 1,
                        GlobalKeyRows[i] ? LangText(GlobalKeyRows[i])
                                         : LangText("Command.205") + " / " + LangText("Command.206"));
}

void TCPGlobalKeys::LoadPrefs() {
  // The tick shows whether the module is loaded now, not a stored switch.
  cbEnabled.SetChecked(Core && Core->ModuleManager && Core->ModuleManager->IsLoaded("GlobalKeys"));
  LoadCheck(cbMMKeys, "Modules.GlobalKeys.MMKeys");
  // The grid's enabled state follows the box, so it is set after the box.
  OnClick();
  LoadKeys();
}

void TCPGlobalKeys::LoadKeys() {
  const TXMLNode* keys = GlobalKeysNode();
  if (!keys) return;
  // A child's position decides its row: child 0 fills grid row 1 and child 11 row 12. Further
  // children are ignored, and one with another name is skipped without shifting the rest.
  for (std::size_t c = 0; c < keys->ChildCount() && c < 12; ++c)
    if (SameText(keys->Child(c)->Name, "Keys")) sgCommands.SetCells(1, static_cast<int>(c) + 1, keys->Child(c)->GetAttr("Key"));
}

void TCPGlobalKeys::SavePrefs() {
  if (Core && Core->PrefsTree && Core->PrefsTree->Root) {
    TXMLNode* keys = GlobalKeysNode();
    if (!keys) keys = Core->PrefsTree->Root->AddChild("GlobalKeys");
    // Rows without their child get one, named as the built-in row.
    while (keys->ChildCount() < 12) {
      // The position is read before the child is added, so it is the new child's own. With ten
      // children present, 10 and 11 are added, each named from the same position in the defaults.
      const std::size_t c = keys->ChildCount();
      TXMLNode* child = keys->AddChild("Keys");
      child->SetAttr("Name", DefaultKeyName(c));
      child->SetAttr("Key", "");
    }
    // The loop above guarantees twelve children, so each index is valid. The cells also fill the
    // empty "Key" of those just added.
    for (std::size_t c = 0; c < 12; ++c)
      if (SameText(keys->Child(c)->Name, "Keys")) keys->Child(c)->SetAttr("Key", sgCommands.Cells(1, static_cast<int>(c) + 1));
  }
  if (Core && Core->ModuleManager) {
    // Switching off first makes the next call a real change even if the module was already on.
    // This comes after the keys are written to the tree.
    if (cbEnabled.Checked()) Core->ModuleManager->SetEnabled("GlobalKeys", false);
    Core->ModuleManager->SetEnabled("GlobalKeys", cbEnabled.Checked());
  }
  SaveCheck(cbMMKeys, "Modules.GlobalKeys.MMKeys");
}

void TCPGlobalKeys::OnClick() { sgCommands.SetEnabled(cbEnabled.Checked()); }

void TCPGlobalKeys::sgCommandsKeyDown(WORD& key, TShiftState shift) {
  // A modifier alone is no combination.
  if (sgCommands.Col() == 1 && !sgCommands.Cells(0, sgCommands.Row()).starts_with("@") && !IsModifierKey(key))
    sgCommands.SetCells(1, sgCommands.Row(), TCommandCenter::KeyToText(key, shift));
  // Zeroed for every key, stored or not, to mark it as handled.
  key = 0;
}

// ---- File types

bool TFileTypeList::IsHeadingRow(int index) const {
  // Takes any index, including the -1 that stands for no row, so callers need no check of their
  // own.
  return index >= 0 && index < Count() && filetypes::IsHeading((*this)[index]);
}

void TFileTypeList::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  if (!IsHeadingRow(index)) {
    TCheckListBox::DrawItem(index, rect, state);
    return;
  }
  TCanvas& canvas = Canvas();
  // Headings are painted here in full, without the base class, so they get no check box.
  canvas.Brush = TBrush{clSilver, bsSolid};
  canvas.FillRect(rect);
  canvas.Font.Style = fsBold;
  canvas.Font.Color = clBlack;
  canvas.TextOut(rect.Left + 2, rect.Top + 2, (*this)[index]);
  // The canvas is shared by all rows, so bold must be switched off again or the next row would
  // inherit it.
  canvas.Font.Style = 0;
}

// Mouse presses on a heading are kept from the base class, so a heading is not ticked or selected
// like an ordinary row. The second press of a double click arrives as its own message and is
// swallowed without a callback, so a double click toggles the group once.
void TFileTypeList::DefaultHandler(TMessage& message) {
  if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) {
    const int index = ItemAtPos({GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
    if (IsHeadingRow(index)) {
      if (message.Msg == WM_LBUTTONDOWN && OnHeadingClick) OnHeadingClick(index);
      message.Result = 0;
      return;
    }
  }
  TCheckListBox::DefaultHandler(message);
}

void TFileTypeList::KeyDown(WORD& key, TShiftState shift) {
  // Space would otherwise reach the base class, which ticks the selected row.
  if (key == VK_SPACE && IsHeadingRow(ItemIndex())) {
    key = 0;
    return;
  }
  TCheckListBox::KeyDown(key, shift);
}

TCPFileTypes::TCPFileTypes() {
  Place(clbFileTypes, *this, 4, 4, 260, 305);
  clbFileTypes.SetItemHeight(18);
  clbFileTypes.OnHeadingClick = [this](int row) { clbFileTypesClick(row); };
  clbFileTypes.OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
    if (index < 0 || index >= clbFileTypes.Count()) return;
    TCanvas& canvas = clbFileTypes.Canvas();
    canvas.Brush.Color = (state & odSelected) ? (clSystemColor | COLOR_HIGHLIGHT) : clWindow;
    canvas.Font.Color = (state & odSelected) ? (clSystemColor | COLOR_HIGHLIGHTTEXT) : clWindowText;
    canvas.FillRect(rect);
    canvas.TextOut(rect.Left + 20, rect.Top + 2, clbFileTypes[index]);
    // Row r has its icon at x = r * 16 in the strip, so row 3 is copied from 48 to 64 and needs a
    // strip at least 64 wide. Rows beyond the strip are drawn without an icon.
    if (IconStrip.Width() >= (index + 1) * 16)
      canvas.CopyRect({rect.Left + 1, rect.Top + 1, rect.Left + 17, rect.Top + 17}, IconStrip.Canvas(),
                      {index * 16, 0, index * 16 + 16, 16});
  };
  Place(sbAll, *this, 4, 312, 62, 23, "All");
  Place(sbVideo, *this, 70, 312, 62, 23, "Video");
  Place(sbAudio, *this, 136, 312, 62, 23, "Audio");
  Place(sbNone, *this, 202, 312, 62, 23, "None");
  Place(cbDVD, *this, 272, 4, 150, 17, "DVD Autorun");
  Place(gbIconset, *this, 268, 26, 160, 309, "");
  Place(lbIcons, gbIconset, 8, 18, 144, 120);
  lbIcons.SetSorted(true);
  Place(mmAuthor, gbIconset, 8, 144, 144, 157);
  mmAuthor.SetReadOnly(true);
  mmAuthor.SetColor(clBtnFace);
  mmAuthor.SetScrollBars(ssBoth);
  mmAuthor.SetWordWrap(false);
  sbAll.OnClick = [this](TObject*) { sbAllClick(); };
  sbNone.OnClick = [this](TObject*) { sbNoneClick(); };
  sbVideo.OnClick = [this](TObject*) { sbPresetClick(filetypes::VideoPreset()); };
  sbAudio.OnClick = [this](TObject*) { sbPresetClick(filetypes::AudioPreset()); };
  lbIcons.OnClick = [this](TObject*) { ApplyIconSet(); };
  IconStrip.SetSize(16, 16);
  // Borrowed from Core, which keeps ownership. It stays null without Core, and the methods test it
  // before use.
  if (Core) integrator_ = Core->ExplorerIntegrator.get();
}

TCPFileTypes::~TCPFileTypes() = default;

void TCPFileTypes::Localize() {
  sbAll.SetCaption(LangText("Config.All"));
  sbVideo.SetCaption(LangText("Config.Video"));
  sbAudio.SetCaption(LangText("Config.Sound"));
  sbNone.SetCaption(LangText("Config.None"));
  gbIconset.SetCaption(Padded(LangText("Config.Icons")));
}

void TCPFileTypes::AddFileTypeGroup(const std::string& type) {
  if (!integrator_) return;
  std::vector<std::string> exts = integrator_->GetExtensions(type);
  // Sorted without regard to case; equal names keep the order they came in.
  std::stable_sort(exts.begin(), exts.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  for (const std::string& ext : exts) {
    // The text before the description is read back later by filetypes::RowExtension, so this row
    // format and that function must change together. The mark is set on the row number returned by
    // Add.
    const int row = clbFileTypes.Add(AnsiToUtf8(ext + " - " + integrator_->GetDescription(ext)));
    clbFileTypes.SetChecked(row, integrator_->IsAssociated(ext));
  }
}

void TCPFileTypes::LoadPrefs() {
  clbFileTypes.Clear();
  clbFileTypes.Add("------- PlayLists -------");
  AddFileTypeGroup("P");
  clbFileTypes.Add("------- Video -------");
  AddFileTypeGroup("V");
  clbFileTypes.Add("------- Sound -------");
  AddFileTypeGroup("A");
  // Taken after all rows are added and with headings included, so index r means the same row here
  // and in SavePrefs. Any later change to the row order would break that comparison.
  loadedMarks_ = Marks();

  lbIcons.Clear();
  for (const std::string& name : FindFileNames(ExeDir() + "Icons\\*.xml")) lbIcons.Add(AnsiToUtf8(ChangeFileExt(name, "")));
  // The first set is the fallback if the stored one is not found.
  lbIcons.SetItemIndex(0);
  const std::string stored = AnsiToUtf8(PrefsOrNone().ReadString("FileTypes.Icons"));
  for (int i = 0; i < lbIcons.Count(); ++i)
    if (lbIcons[i] == stored) lbIcons.SetItemIndex(i);
  ApplyIconSet();

  cbDVD.SetChecked(integrator_ && integrator_->IsDVDAssociated());
  // Without write access to the registry the page only displays: everything that would change an
  // association or the icon set is disabled.
  if (integrator_ && integrator_->IsRegistryReadOnly())
    for (TWinControl* control : std::initializer_list<TWinControl*>{&clbFileTypes, &sbAll, &sbVideo, &sbAudio, &sbNone, &lbIcons, &cbDVD})
      control->SetEnabled(false);
}

void TCPFileTypes::SavePrefs() {
  const int set = lbIcons.ItemIndex();
  // Compares with the stored name, which works because ApplyIconSet puts that name back after each
  // preview. With no set selected it is false.
  const bool newIcons = set >= 0 && Utf8ToAnsi(lbIcons[set]) != PrefsOrNone().ReadString("FileTypes.Icons");
  if (newIcons) PrefsOrNone().WriteString("FileTypes.Icons", Utf8ToAnsi(lbIcons[set]));
  // The icon set's name has been stored by now; everything below needs the integrator.
  if (!integrator_) return;
  // Only the rows the user changed are associated or restored: restoring an
  // untouched type would write an old backup over the association another
  // program made since, and leave an empty key for every type that had
  // none. A new icon set reaches every type that stays associated.
  const std::vector<std::string> rows = Rows();
  const std::vector<bool> marks = Marks();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (filetypes::IsHeading(rows[r])) continue;
    const std::string ext = filetypes::RowExtension(rows[r]);
    // Loaded ticked and now cleared calls Associate with false. Ticked both times gets a new icon
    // if the set changed, and cleared both times is left alone. A row without a loaded mark counts
    // as changed.
    if (r >= loadedMarks_.size() || loadedMarks_[r] != marks[r]) integrator_->Associate(ext, marks[r]);
    else if (marks[r] && newIcons) integrator_->UpdateIcon(ext);
  }
  // Saving again without closing the page then handles only what changed since this save.
  loadedMarks_ = marks;
  integrator_->SetDVDAssociation(cbDVD.Checked());
  // Once, after all associations are written, so the shell is told about the finished state.
  integrator_->NotifyShell();
}

std::vector<std::string> TCPFileTypes::Rows() const { return clbFileTypes.Items(); }

std::vector<bool> TCPFileTypes::Marks() const {
  std::vector<bool> marks;
  for (int i = 0; i < clbFileTypes.Count(); ++i) marks.push_back(clbFileTypes.Checked(i));
  return marks;
}

void TCPFileTypes::SetMarks(const std::vector<bool>& marks) {
  // Stops at the shorter of list and marks, and sets only rows that differ.
  for (int i = 0; i < clbFileTypes.Count() && i < static_cast<int>(marks.size()); ++i)
    if (clbFileTypes.Checked(i) != marks[i]) clbFileTypes.SetChecked(i, marks[i]);
  clbFileTypes.Invalidate();
}

std::string TCPFileTypes::RowExtension(int row) const {
  return row >= 0 && row < clbFileTypes.Count() ? filetypes::RowExtension(clbFileTypes[row]) : std::string();
}

// Works as the other marking methods do: copy the marks, let the rules in filetypes change the
// copy, then apply it in one go with SetMarks. Nothing reaches the registry before SavePrefs.
void TCPFileTypes::CheckExtensions(const std::string& ext) {
  std::vector<bool> marks = Marks();
  filetypes::CheckExtensions(Rows(), marks, ext);
  SetMarks(marks);
}

// Called for a press on a heading, with that heading's row; ToggleGroup decides which marks
// change.
void TCPFileTypes::clbFileTypesClick(int row) {
  std::vector<bool> marks = Marks();
  filetypes::ToggleGroup(Rows(), marks, row);
  SetMarks(marks);
}

void TCPFileTypes::sbPresetClick(const std::vector<std::string>& list) {
  // One copy of the marks runs through the whole list, so each entry builds on the one before. It
  // starts from the present ticks, which are not cleared first.
  std::vector<bool> marks = Marks();
  for (const std::string& ext : list) filetypes::CheckExtensions(Rows(), marks, ext);
  SetMarks(marks);
}

void TCPFileTypes::sbAllClick() {
  std::vector<bool> marks = Marks();
  const std::vector<std::string> rows = Rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!filetypes::IsHeading(rows[i])) marks[i] = true;
  SetMarks(marks);
}

// Builds one false mark per row, headings included, so the sizes match.
void TCPFileTypes::sbNoneClick() { SetMarks(std::vector<bool>(static_cast<std::size_t>(clbFileTypes.Count()), false)); }

// Leaves a 16 by 16 picture in the top left corner, preferring the small icon and shrinking the
// large one otherwise. For the large case the bitmap must already be at least 32 by 32, with four
// bytes per pixel. On false the bitmap is untouched.
bool TCPFileTypes::LoadIcon(const std::string& file, int index, TBitmap& bitmap) {
  HICON large = nullptr, small = nullptr;
  // The count alone is not enough, because a failed call can return a nonzero value; the handles
  // show whether there is an icon.
  if (ExtractIconExA(file.c_str(), index, &large, &small, 1) == 0 || (!large && !small)) return false;
  if (small) {
    bitmap.SetSize(16, 16);
    DrawIconEx(bitmap.Canvas().Handle(), 0, 0, small, 16, 16, 0, nullptr, DI_NORMAL);
  } else {
    DrawIconEx(bitmap.Canvas().Handle(), 0, 0, large, 32, 32, 0, nullptr, DI_NORMAL);
    // GDI may batch its drawing, so it is flushed before the pixels are read directly from memory.
    GdiFlush();
    std::vector<std::uint32_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y) std::memcpy(&pixels[static_cast<std::size_t>(y) * 32], bitmap.ScanLine(y), 32 * 4);
    int width = 32, height = 32;
    filetypes::HalveIcon(pixels.data(), 32, width, height);
    // The buffer keeps its row length of 32 after halving, so row y still starts at y * 32 and
    // only its first 16 pixels are copied.
    for (int y = 0; y < 16; ++y) std::memcpy(bitmap.ScanLine(y), &pixels[static_cast<std::size_t>(y) * 32], 16 * 4);
  }
  // Both handles belong to the caller of ExtractIconExA and are destroyed even if just one was
  // drawn.
  if (large) DestroyIcon(large);
  if (small) DestroyIcon(small);
  return true;
}

// Redraws the preview icons for the selected set without choosing it for good. It runs on each
// click in the icon list and at the end of loading, and needs the file type rows to be in place.
void TCPFileTypes::ApplyIconSet() {
  const int set = lbIcons.ItemIndex();
  if (set < 0) return;
  const int rows = clbFileTypes.Count();
  // One 16 pixel cell per row, headings included, so a row number gives its cell directly. An
  // empty list still gets one cell, as the width must not be zero.
  IconStrip.SetSize(16 * std::max(rows, 1), 16);
  IconStrip.Canvas().Brush.Color = clWindow;
  IconStrip.Canvas().FillRect({0, 0, IconStrip.Width(), 16});
  const std::string name = Utf8ToAnsi(lbIcons[set]);
  const std::string remembered = PrefsOrNone().ReadString("FileTypes.Icons");
  // The previewed name stands in the preferences while the icon locations are asked for. The
  // remembered name is put back after the loop; otherwise a mere look at a set would be kept and
  // SavePrefs would see no change.
  PrefsOrNone().WriteString("FileTypes.Icons", name);
  const std::string library = ExeDir() + "Icons\\" + name + ".icl";
  for (int r = 0; r < rows && integrator_; ++r) {
    if (filetypes::IsHeading(clbFileTypes[r])) continue;
    const std::string location = integrator_->GetIconLocation(RowExtension(r));
    const std::size_t comma = location.find(',');
    // Takes the number after the first comma, at most ten characters of it: a location ending in
    // ",12" gives 12. No comma, or text that is no number, gives 0.
    const int number =
        comma == std::string::npos ? 0 : static_cast<int>(StrToIntDef(Trim(location.substr(comma + 1, 10)), 0));
    TBitmap work(32, 32);
    work.Canvas().Brush.Color = clWindow;
    work.Canvas().FillRect({0, 0, 32, 32});
    // If no icon can be loaded, the work bitmap keeps its window colour and the row's cell stays
    // blank.
    LoadIcon(library, number, work);
    IconStrip.Canvas().CopyRect({r * 16, 0, r * 16 + 16, 16}, work.Canvas(), {0, 0, 16, 16});
  }
  PrefsOrNone().WriteString("FileTypes.Icons", remembered);
  ShowIconSetAuthor();
  clbFileTypes.Invalidate();
}

void TCPFileTypes::ShowIconSetAuthor() {
  // Cleared first, so no selection or an unreadable description leaves the memo empty instead of
  // showing the previous set's author.
  mmAuthor.Clear();
  const int set = lbIcons.ItemIndex();
  if (set < 0) return;
  TXMLTree doc;
  try {
    doc.LoadFromFile(ExeDir() + "Icons\\" + Utf8ToAnsi(lbIcons[set]) + ".xml");
  } catch (const std::exception&) {
    return;
  }
  std::vector<std::string> lines;
  auto add = [&](const std::string& prefix, const char* path, const std::string& suffix = "") {
    // A value that is empty adds no line, so the memo shows no bare prefixes.
    const std::string value = doc.GetValue(path);
    if (!value.empty()) lines.push_back(prefix + AnsiToUtf8(value) + suffix);
  };
  add("Автор: ", "\\AUTHOR\\name");
  add("", "\\AUTHOR\\email");
  add("ICQ: ", "\\AUTHOR\\ICQ");
  add("MSN: ", "\\AUTHOR\\MSN");
  add("SKYPE: ", "\\AUTHOR\\SKYPE");
  // A lone question mark stands for no home page and is skipped; any other value gets its prefix
  // and a closing slash.
  if (doc.GetValue("\\AUTHOR\\homepage") != "?") add("http://", "\\AUTHOR\\homepage", "/");
  add("", "\\AUTHOR\\comments");
  mmAuthor.SetLines(lines);
}
