// The main window's commands that write files: screenshots, the frame on
// the clipboard, the playlist report; and the power-off countdown.
#include "MainUnit.h"

#include "Classes.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "ExplInt.h"
#include "FileModels.h"
#include "JPEGImage.h"
#include "MediaInfo.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "ReportWriter.h"
#include "SysUtils.h"
#include "SystemHelper.h"
#include "WinUtils.h"

#include <cstring>

using namespace classlib;

namespace {

// Without the core services the root of the current drive stands in, so the callers get a path in
// either case.
std::string DocumentsDir() { return Core && Core->SystemHelper ? Core->SystemHelper->GetMyDocumentsDir() : "\\"; }

// An empty result means an empty file as well as one that could not be opened or read; the callers
// treat these alike.
std::string ReadAll(const std::string& fileName) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    std::string data(static_cast<std::size_t>(file.Size()), '\0');
    if (!data.empty()) file.ReadBuffer(data.data(), data.size());
    return data;
  } catch (const EStreamError&) {
    return {};
  }
}

// The packed DIB of a bitmap file on the clipboard; false when the file holds none.
bool PutDibOnClipboard(HWND owner, const std::string& bitmapFile) {
  const std::string data = ReadAll(bitmapFile);
  // The clipboard format CF_DIB begins at the info header, so the 14 bytes of the bitmap file
  // header are checked for and then left out of the copy.
  if (data.size() <= 14 + sizeof(BITMAPINFOHEADER) || data.compare(0, 2, "BM") != 0) return false;
  // SetClipboardData needs a movable block, and filling it before the clipboard is opened keeps
  // the clipboard busy for less time.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, data.size() - 14);
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), data.data() + 14, data.size() - 14);
  GlobalUnlock(memory);
  const classlib::TClipboardOpen clipboard(owner);
  if (!clipboard) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool put = SetClipboardData(CF_DIB, memory) != nullptr;
  // After a successful SetClipboardData the system owns the block and it must not be freed here;
  // after a failure it is still ours.
  if (!put) GlobalFree(memory);
  return put;
}

// The helper's screenshot; false when it wrote no picture or failed.
bool FrameToFile(TDirectShowHelper& helper, const std::string& mediaFile, std::int64_t position,
                 const std::string& shotFile) {
  // Exceptions are logged and become false, so the callers have a single failure path.
  try {
    return helper.ScreenShot(mediaFile, position, shotFile);
  } catch (const std::exception& e) {
    Log(std::string("!Exception: ") + e.what());
    return false;
  }
}

// The report templates of the folder in the order of the search: file
// name and title (a screen text).
std::vector<std::pair<std::string, std::string>> FindReportTemplates(const std::string& folder) {
  // The order matters: MakeReport uses the index chosen in the dialog to pick an entry from a
  // second call.
  std::vector<std::pair<std::string, std::string>> found;
  for (const std::string& name : FindFileNames(folder + "*.txt"))
    found.emplace_back(name, ReportTemplateTitle(ReadAll(folder + name),
                                                 [](std::string_view title) { return AnsiToUtf8(title); }));
  return found;
}

} // namespace

void TfrMain::TakeScreenShot() {
  TDirectShowHelper* helper = DirectShowHelper.get();
  if (!helper) return;
  const TXMLPrefs prefs = PrefsOrNone();
  // The position is read once, so the stamp in the file name and the captured frame belong to the
  // same moment.
  const std::int64_t position = helper->GetPosition();
  const std::string stamp = TSystemHelper::FormatTime("{H}-{M}-{S}.{MS}", position);
  const std::string file = GetCurrentFileName();
  const std::string base = SafeFileBaseName(ChangeFileExt(ExtractFileName(file), ""));
  std::string name = base + "." + stamp + ".bmp";
  const std::string chosen = Trim(prefs.ReadString("App.ScreenShotDir"));
  // A chosen folder that does not exist gives way to the documents folder.
  std::string folder = chosen.empty() || !DirectoryExists(chosen) ? DocumentsDir() : chosen;
  if (prefs.ReadBool("Video.CreateRelatedDirectoryName")) {
    folder = ExcludeTrailingPathDelimiter(chosen.empty() ? DocumentsDir() : chosen) + "\\" + base;
    if (!DirectoryExists(folder)) CreateDir(folder);
  }
  const std::string path = IncludeTrailingPathDelimiter(folder) + name;
  const bool jpegChosen = prefs.ReadBool("App.ScreenShotJPEG");
  if (!FrameToFile(*helper, file, position, path)) {
    // The picture the user asked for.
    if (Core) Core->ShowMessage(LangText("Error.ScreenShot") + "\r\n" + AnsiToUtf8(jpegChosen ? ChangeFileExt(name, ".jpg") : name));
    return;
  }
  // The frame is written as a bitmap first and converted afterwards. The bitmap is deleted only
  // once the JPEG has been saved; if the conversion fails it stays, and the OSD shows its .bmp
  // name.
  if (jpegChosen && FileExists(path)) {
    const std::string jpeg = ChangeFileExt(path, ".jpg");
    if (SaveBitmapFileAsJPEG(path, jpeg)) {
      DeleteFileA(path.c_str());
      name = ExtractFileName(jpeg);
    }
  }
  if (Core) Core->ShowOSDText(LangText("OSD.ScreenShot") + " " + AnsiToUtf8(name));
}

void TfrMain::CopyFrameToClipboard() {
  TDirectShowHelper* helper = DirectShowHelper.get();
  if (!helper || !helper->HasVideo) return;
  const std::int64_t position = helper->GetPosition();
  // A new file of our own: nothing of the user's is overwritten.
  char temp[MAX_PATH] = {};
  // With 0 as the number, the call creates the empty file itself to reserve the name. It therefore
  // has to be deleted below even when no frame was captured.
  if (!GetTempFileNameA(DocumentsDir().c_str(), "kz", 0, temp)) return;
  // The clipboard is touched only after the frame has been written, so a failed capture leaves its
  // old content in place.
  const bool copied = FrameToFile(*helper, GetCurrentFileName(), position, temp) && PutDibOnClipboard(Handle(), temp);
  DeleteFileA(temp);
  if (!Core) return;
  if (copied)
    Core->ShowOSDText(LangText("OSD.Clipboard"));
  else
    Core->ShowMessage(LangText("Error.ScreenShot"));
}

void TfrMain::MakeReport() {
  // Cleared on each call so that no totals of an earlier report are carried over.
  ReportTotalDuration = 0;
  ReportTotalSize = 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string date = Format("%d/%d/%d", now.wDay, now.wMonth, now.wYear) + " (" +
                           Format("%.2d:%.2d", now.wHour, now.wMinute) + ")";
  const TXMLPrefs prefs = PrefsOrNone();
  const std::string folder = (Core ? Core->GetExeDir() : std::string()) + "Report\\";
  auto templates = FindReportTemplates(folder);
  // These names are turned into UTF-8 for the dialog. The path of the template is built from the
  // second search, whose names stay as found on disk.
  for (auto& [name, title] : templates) name = AnsiToUtf8(name);
  TSaveDialog dialog;
  dialog.Filter = ReportDialogFilter(templates);
  dialog.FilterIndex = 3;
  dialog.Title = LangText("Core.Title.Dialog.Report");
  dialog.FileName = "Report";
  dialog.InitialDir = prefs.ReadString("Playlist.ReportDir");
  // Cancelling leaves before the folder is remembered and before any report is written.
  if (!dialog.Execute(Handle())) return;
  prefs.WriteString("Playlist.ReportDir", ExtractFilePath(dialog.FileName));
  const int k = dialog.FilterIndex;
  // The second search finds the templates again in the same order.
  const auto again = FindReportTemplates(folder);
  // FilterIndex counts from 1, and 1 is the entry without a template: 2 picks again[0], 3 picks
  // again[1]. The size check gives an empty template path if files vanished while the dialog was
  // open.
  const std::string templ = k >= 2 && k - 2 < static_cast<int>(again.size()) ? folder + again[k - 2].first : "";
  Repaint();

  std::vector<std::string> files;
  // Without a player host or playlist the list stays empty and the report is still saved.
  if (const TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr)
    for (int i = 0; i < list->Count(); ++i) files.push_back(list->Entries[i]->FileName);
  TReportContext context;
  if (PlayerHost) context.Services = PlayerHost->GetMediaInfoServices();
  context.DateText = date.substr(0, 255);
  if (Core) context.VersionText = Core->VersionInfo->ShortVersion() + "." + Core->VersionInfo->Format("{B}");
  // The play grid shows the progress: its row follows the entry written.
  context.Progress = [this](int index) { PlaylistGrid.MoveRowTo(index); };
  SaveReport(dialog.FileName, templ, files, context);
  ReportOpener->OpenMaximized(dialog.FileName);
}

void TfrMain::OpenSoundFile() {
  // Only while a file is loaded: the stop button is active then.
  TDirectShowHelper* helper = DirectShowHelper.get();
  if (!helper || !Buttons[btStop]->Active) return;
  const TXMLPrefs prefs = PrefsOrNone();
  const std::string mask = TExplorerIntegrator(prefs.Section("FileTypes")).GetFilterMask("A");
  TOpenDialog dialog;
  dialog.Title = LangText("Core.Title.SoundDialog");
  dialog.Filter = LangText("Core.FileType.Audio") + " (" + mask + ")|" + mask + "|Any file (*.*)|*.*";
  dialog.InitialDir = prefs.ReadString("FrontEnd.SoundDir");
  if (!dialog.Execute(Handle())) return;
  prefs.WriteString("FrontEnd.SoundDir", ExtractFilePath(dialog.FileName));
  helper->Stop();
  // A failure is only reported: the steps below still rewind and start playback again after the
  // Stop above.
  if (FAILED(helper->RenderFile(dialog.FileName)) && Core) Core->Alert(LangText("Core.Alert.OpenError") + " " + AnsiToUtf8(dialog.FileName));
  helper->SeekTo(0);
  // A new audio model takes the new streams.
  if (TFileModels* models = PlayerHost ? PlayerHost->GetFileModels() : nullptr) {
    // The old model is destroyed first; the assignment alone would build the new one while the old
    // still existed.
    models->Audio.reset();
    models->Audio = std::make_unique<TAudioPropsModel>(*helper);
  }
  helper->Run();
}

void TfrMain::ShowShutdownCountdown() {
  // Held in a member so that CloseShutdownCountdown can reach the dialog while ShowModal is still
  // running here.
  frShutdown = std::make_unique<TfrShutdown>();
  frShutdown->OnShutdownNow = [this] {
    // The player is released before the power-off is requested, and the window closes last.
    if (PlayerHost) PlayerHost->FreePlayer();
    if (Core && Core->SystemHelper) Core->SystemHelper->PowerOff();
    CloseWindow();
  };
  frShutdown->ShowModal();
  // The dialog is freed here, after the modal loop has ended. From then on CloseShutdownCountdown
  // finds nothing and returns.
  frShutdown.reset();
}

void TfrMain::CloseShutdownCountdown() {
  if (!frShutdown) return;
  // Stopped before closing so that the countdown cannot go on while the dialog closes. The object
  // itself is left to ShowShutdownCountdown.
  frShutdown->Timer.SetEnabled(false);
  frShutdown->Close();
}
