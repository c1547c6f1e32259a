// The OSD page: info and subtitle fonts and colours, background, position,
// the info template with its field menu, and the subtitle folder.
#include "CfgPages.h"
#include "CfgPgHelpers.h"

#include "Config.h"
#include "CoreServices.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MainUnit.h"
#include "SysUtils.h"

using namespace classlib;

namespace {
// Holds a settings page whose controls are the working copy of the user's choices. The constructor
// builds them with design values and hooks up the handlers, LoadPrefs fills them from the
// preference keys, and SavePrefs writes the same keys back and then has the main window reload its
// OSD fonts. In between, the pickers change only the preview panels and colour swatches, so a
// choice reaches the preferences through SavePrefs alone. One table of template fields serves
// twice: the constructor builds the popup menu from it, and Localize later matches menu entries to
// it by index.
struct TField {
  const char* Name;
  const char* Caption;
  const char* LangKey; // null: the design caption stays
};
// One submenu of the field popup. Localize uses this LangKey without a null test, so it must be
// set here, while a field may leave its own null.
struct TFieldMenu {
  const char* Caption;
  const char* LangKey;
  std::vector<TField> Fields;
};

// The order of menus and fields is a contract: the constructor adds menu items in this order and
// Localize finds them again by position. New entries may go anywhere in the table, but code that
// adds or removes menu items elsewhere would shift the captions.
const std::vector<TFieldMenu>& FieldMenus() {
  // A function-local static is built once, on the first call, so the returned reference and the
  // pointers to the literals stay valid for later calls.
  static const std::vector<TFieldMenu> menus = {
      {"Общие",
       "Config.OSD.PopUp.General",
       {{"ARTIST", "{ARTIST} - артист", "Config.OSD.PopUp.General.Artist"},
        {"TITLE", "{TITLE} - заголовок", "Config.OSD.PopUp.General.Title"},
        {"FORMAT", "{FORMAT} - тип файла", "Config.OSD.PopUp.General.Format"},
        {"FILENAME", "{FILENAME} - имя файла", "Config.OSD.PopUp.General.Filename"},
        {"CODECS", "{CODECS} - видео и аудио кодек", "Config.OSD.PopUp.General.Codecs"},
        {"DURATION", "{DURATION} - продолжительность", "Config.OSD.PopUp.General.Duration"},
        {"REMAINS", "{REMAINS} - осталось", "Config.OSD.PopUp.General.Remains"},
        {"POSITION", "{POSITION} - прошло", "Config.OSD.PopUp.General.Position"},
        {"TIME", "{TIME} - системное время", "Config.OSD.PopUp.General.Time"},
        {"SIZE", "{SIZE} - размер файла", "Config.OSD.PopUp.General.Size"},
        {"COUNT", "{COUNT} - количество треков", "Config.OSD.PopUp.General.Count"},
        {"CURRENT", "{CURRENT} - индекс текущего трека", "Config.OSD.PopUp.General.Current"}}},
      {"Видео",
       "Config.OSD.PopUp.Video",
       {{"VIDEOCODECDESC", "{VIDEOCODECDESC} - расшифровка кодека", "Config.OSD.PopUp.Video.VideoCodecDesc"},
        {"VIDEOCODEC", "{VIDEOCODEC} - кодек", "Config.OSD.PopUp.Video.VideoCodec"},
        {"VIDEODURATIONTEXT", "{VIDEODURATIONTEXT} - продолжительность", "Config.OSD.PopUp.Video.VideoDurationText"},
        {"VIDEODURATION", "{VIDEODURATION} - продолжительность", "Config.OSD.PopUp.Video.VideoDuration"},
        {"VIDEOWIDTH", "{VIDEOWIDTH} - ширина", "Config.OSD.PopUp.Video.VideoWidth"},
        {"VIDEOHEIGHT", "{VIDEOHEIGHT} - высота", "Config.OSD.PopUp.Video.VideoHeight"},
        {"VIDEOASPECTRATIO", "{VIDEOASPECTRATIO} - соотношение сторон", "Config.OSD.PopUp.Video.VideoAspectRatio"},
        {"VIDEOFPS", "{VIDEOFPS} - количество кадров в секунду (FPS)", "Config.OSD.PopUp.Video.VideoFPs"},
        {"VIDEOBITRATE", "{VIDEOBITRATE} - видеобитрейт", nullptr}}},
      {"Аудио",
       "Config.OSD.PopUp.Audio",
       {{"AUDIOCODECDESC", "{AUDIOCODECDESC} - расшифровка кодека", "Config.OSD.PopUp.Audio.AudioCodecDesc"},
        {"AUDIOCODEC", "{AUDIOCODEC} - кодек", "Config.OSD.PopUp.Audio.AudioCodec"},
        {"AUDIODURATIONTEXT", "{AUDIODURATIONTEXT} - продолжительность", "Config.OSD.PopUp.Audio.AudioDurationText"},
        {"AUDIODURATION", "{AUDIODURATION} - продолжительность", "Config.OSD.PopUp.Audio.AudioDuration"},
        {"AUDIOBITRATE", "{AUDIOBITRATE} - битрейд", "Config.OSD.PopUp.Audio.AudioBitrate"},
        {"AUDIOFORMAT", "{AUDIOFORMAT} - формат", "Config.OSD.PopUp.Audio.AudioFormat"},
        {"AUDIOSTREAMSCOUNT", "{AUDIOSTREAMSCOUNT} - количество потоков/дорожек", "Config.OSD.PopUp.Audio.AudioStreamsCount"}}},
  };
  return menus;
}

// Gives a preview panel its black ground and sample text. The font set here is only a starting
// point, which LoadPreviewFont replaces when the preferences are loaded.
void PreparePreview(TPanel& panel, const char* caption, const char* fontName, TColor color, TFontStyles style) {
  panel.SetBevelInner(bvLowered);
  panel.SetColor(clBlack);
  panel.SetCaption(caption);
  TFont font;
  font.Name = fontName;
  // A negative height follows the GDI convention: it measures the characters themselves, without
  // the internal leading of the cell.
  font.Height = -24;
  font.Color = color;
  font.Style = style;
  panel.SetFont(font);
}

// The preview shows the font of the keys; the swatch its colour.
void LoadPreviewFont(TPanel& panel, TShape& swatch, std::string_view prefix, std::string_view name) {
  // One font read feeds both controls, so the swatch and the sample text agree in colour after
  // loading.
  const TFont font = ReadFontKeys(PrefsOrNone(), prefix, name);
  panel.SetFont(font);
  swatch.SetBrush({font.Color, bsSolid});
}
} // namespace

TCPOSD::TCPOSD() {
  SetBounds(0, 0, 429, 339);
  Place(PageControl, *this, 2, 8, 425, 329);
  PageControl.SetStyle(tsFlatButtons);
  gbInfo.SetCaption("OSD info");
  gbSubs.SetCaption("Subtitles");
  lbInfoStr.SetCaption("Info Text template");
  // These two group boxes and the label object act as sheets. Their captions serve the tabs, which
  // is why Localize calls UpdateTabs after changing them.
  PageControl.AddSheet(gbInfo);
  PageControl.AddSheet(gbSubs);
  PageControl.AddSheet(lbInfoStr);

  // OSD info
  Place(pnInfoPreview, gbInfo, 2, 0, 360, 64);
  PreparePreview(pnInfoPreview, "OSD Text", "Arial", clAqua, fsBold);
  pnInfoPreview.OnClick = [this](TObject*) { PickFont(pnInfoPreview); };
  Place(shpInfoFont, gbInfo, 368, 15, 34, 34);
  // Passing the panel makes a picked colour change the sample text too. That matters for saving,
  // because SavePrefs takes the font colour from the panel and not from this swatch.
  shpInfoFont.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { PickColor(shpInfoFont, &pnInfoPreview); };
  Place(gbOSDType, gbInfo, 2, 68, 130, 58, "OSD type");
  Place(rbOSDOver, gbOSDType, 8, 16, 116, 17, "Over video");
  Place(rbOSDWith, gbOSDType, 8, 34, 116, 17, "With video");
  rbOSDOver.SetChecked(true);
  Place(gbBackground, gbInfo, 136, 68, 150, 58, "Background");
  Place(cbbBG, gbBackground, 8, 22, 96, 21);
  cbbBG.SetItems({"Transparent", "Color"});
  Place(shpInfoBG, gbBackground, 112, 22, 30, 20);
  // With no preview panel, the swatch itself holds the colour, and SavePrefs reads it from the
  // brush.
  shpInfoBG.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { PickColor(shpInfoBG, nullptr); };
  Place(gbInfoPos, gbInfo, 290, 68, 120, 58, "Position");
  // Lays out three columns by two rows. For i = 4 the column is 1 and the row is 1, giving x = 14
  // + 38 = 52 and y = 16 + 20 = 36. The index is also the number stored under OSD.Info.Pos, so
  // changing the layout order changes what saved values mean.
  for (int i = 0; i < 6; ++i) {
    Place(rbOSDPos[static_cast<std::size_t>(i)], gbInfoPos, 14 + (i % 3) * 38, 16 + (i / 3) * 20, 17, 17);
  }
  rbOSDPos[1].SetChecked(true);
  Place(gbAddition, gbInfo, 2, 128, 408, 166, "Additionally");
  int y = 16;
  // Only the first element names std::pair. It fixes the element type for the whole list, so the
  // other boxes must have the same control type.
  for (auto [box, text] : {std::pair{&cbSubAutoload, "Load subtitles with the same name"}, {&cbShowSize, "Show size video"},
                           {&cbOSDInfoShow, "Show OSD info during"}, {&cbAlertMsg, "OSD messages instead of Alert-windows"},
                           {&cbExtendedStyle, "Use extended OSD style (slowly)"}, {&cbPauseTime, "Show position on pause"},
                           {&cbDurationSeek, "Show duration on seek"}}) {
    // The cbOSDInfoShow row is kept to 200 wide because the duration field, its up-down and its
    // label share that row. It is the third row, at y = 16 + 2 * 20 = 56, and the field starts at
    // x = 212.
    Place(*box, gbAddition, 8, y, box == &cbOSDInfoShow ? 200 : 392, 17, text);
    y += 20;
  }
  cbSubAutoload.SetHint("При наличии в папке субтитров с названием аналогичным воспроизводимому видео файлу,\r\n"
                        "они будут автоматически загружены.");
  cbAlertMsg.SetHint("Вместо надоедливых окон сообщения об ошибках пишутся Информационным уведомлением.");
  Place(edInfoDur, gbAddition, 212, 54, 36, 20);
  // Typing is blocked, so the shown seconds change only through code, and the value that is saved
  // is the up-down position within 1 to 30.
  edInfoDur.SetReadOnly(true);
  Place(udInfoDur, gbAddition, 248, 54, 16, 20);
  udInfoDur.SetRange(1, 30);
  udInfoDur.SetPosition(2);
  // Copies the new position into the field by hand. LoadPrefs does the same after it sets the
  // position itself.
  udInfoDur.OnClick = [this](TObject*, TUDBtnType) { edInfoDur.SetText(std::to_string(udInfoDur.Position())); };
  Place(Label2, gbAddition, 270, 57, 100, 16, "Second(s)");

  // Subtitles
  Place(pnSubPreview, gbSubs, 2, 0, 360, 64);
  PreparePreview(pnSubPreview, "Subtitles Text", "Tahoma", clYellow, 0);
  pnSubPreview.OnClick = [this](TObject*) { PickFont(pnSubPreview); };
  Place(shpSubsFont, gbSubs, 368, 0, 34, 34);
  shpSubsFont.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { PickColor(shpSubsFont, &pnSubPreview); };
  Place(shpSubsShadow, gbSubs, 368, 40, 34, 20);
  shpSubsShadow.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { PickColor(shpSubsShadow, nullptr); };
  Place(rgMicroDVDFPS, gbSubs, 2, 70, 200, 64, "FPS for MicroDVD");
  rgMicroDVDFPS.SetItems({"From media", "Fixed:"});
  rgMicroDVDFPS.SetItemIndex(1);
  Place(edMicroDVDFPS, gbSubs, 120, 104, 60, 20);
  edMicroDVDFPS.SetText("25,00");
  // The leading spaces leave room for cbSubDir, which lies on the frame's caption line. The box is
  // a child of the sheet, not of this group: it starts at x = 10 while the group starts at x = 2.
  Place(gbSubDir, gbSubs, 2, 140, 408, 52, "      Subtitles folder");
  Place(cbSubDir, gbSubs, 10, 139, 16, 16);
  // The box gates both the path field and the browse button. LoadPrefs repeats these two lines, so
  // a control added to the group has to be handled in both places.
  cbSubDir.OnClick = [this](TObject*) {
    edSubDir.SetEnabled(cbSubDir.Checked());
    bbSubDir.SetEnabled(cbSubDir.Checked());
  };
  Place(edSubDir, gbSubDir, 8, 22, 350, 20);
  edSubDir.SetText("C:\\Subs\\");
  edSubDir.SetEnabled(false);
  Place(bbSubDir, gbSubDir, 362, 22, 38, 20, "...");
  bbSubDir.SetEnabled(false);
  bbSubDir.OnClick = [this](TObject*) { bbSubDirClick(); };

  // Template
  Place(mmInfoStr, lbInfoStr, 2, 2, 370, 280);
  // Without wrapping, a line on the screen is a line of the template, so the user sees the real
  // line breaks that will be saved.
  mmInfoStr.SetWordWrap(false);
  mmInfoStr.SetScrollBars(ssVertical);
  mmInfoStr.SetLines({"{ARTIST} - {TITLE}", "{CODECS}"});
  Place(InfoFill, lbInfoStr, 376, 2, 32, 24, "<");
  InfoFill.SetHint("Заполнить");
  // Either button pressed on it. The menu comes once the press is handled, or
  // the button would take it after the menu and stay down.
  InfoFill.OnMouseDown = [](TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft && button != mbRight) return;
    // The queued call captures nothing and looks the page up again when it runs. If the dialog has
    // gone by then, or another page is current, the pointer is null and no menu opens; a captured
    // this could be dangling.
    Application.QueueCall([] {
      TfrConfig* dialog = ConfigDialog();
      if (auto* page = dialog ? dynamic_cast<TCPOSD*>(dialog->CurrentPageForm()) : nullptr) page->InfoFillMouseDown();
    });
  };
  Place(mmInfoDef, lbInfoStr, 376, 30, 32, 24, "D");
  mmInfoDef.SetHint("Основные");
  // Puts back just the artist and title line and drops the rest of the template, including any
  // text the user typed.
  mmInfoDef.OnClick = [this](TObject*) { mmInfoStr.SetLines({"{ARTIST} - {TITLE}"}); };
  Place(mmInfoClear, lbInfoStr, 376, 58, 32, 24, "X");
  mmInfoClear.SetHint("Очистить");
  mmInfoClear.OnClick = [this](TObject*) { mmInfoStr.Clear(); };

  for (const TFieldMenu& menu : FieldMenus()) {
    TMenuItem& sub = pmInfoFill.Items.Add(menu.Caption);
    for (const TField& field : menu.Fields) {
      // The cast relies on the sender being the menu item that was clicked. The handler is
      // attached only to field items, not to the submenu headings.
      TMenuItem& item = sub.Add(field.Caption, [this](TObject* sender) { MenuItemClick(*static_cast<TMenuItem*>(sender)); });
      // The bare field name is kept in the item, apart from its translated caption, so
      // MenuItemClick inserts the same token in every language.
      item.Name = field.Name;
    }
  }
}

void TCPOSD::LoadPrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  // The default is checked first and the stored choice may then replace it, so a false value
  // leaves "Over video" selected. The position buttons below follow the same pattern.
  rbOSDOver.SetChecked(true);
  if (prefs.ReadBool("OSD.WithVideo")) rbOSDWith.SetChecked(true);
  // SavePrefs writes this key as a bool, while here it is read as the list index: 0 is Transparent
  // and 1 is Color. The order of the two items must therefore stay as it is.
  cbbBG.SetItemIndex(prefs.ReadInteger("OSD.BG.IsColor"));
  shpInfoBG.SetBrush({prefs.ReadInteger("OSD.BG.Color"), bsSolid});
  LoadCheck(cbOSDInfoShow, "OSD.Info.Show");
  // The controls hold UTF-8 and the preferences ANSI text, so each string is converted on the way
  // in and back again in SavePrefs. The template goes through ReadText and WriteText, the
  // single-line values through ReadString and WriteString.
  mmInfoStr.SetText(AnsiToUtf8(prefs.ReadText("OSD.InfoStr")));
  // Clamping comes before the narrowing cast, so the cast cannot change the value. A stored 0
  // becomes 1 and a stored 45 becomes 30.
  udInfoDur.SetPosition(static_cast<std::int16_t>(std::clamp(prefs.ReadInteger("OSD.Info.Duration"), 1, 30)));
  edInfoDur.SetText(std::to_string(udInfoDur.Position()));
  LoadCheck(cbAlertMsg, "OSD.Info.AlertMsg");
  LoadCheck(cbExtendedStyle, "OSD.ExtendedStyle");
  LoadCheck(cbPauseTime, "OSD.ShowPositionOnPause");
  LoadCheck(cbDurationSeek, "OSD.ShowTotalTimeOnSeek");
  // Position 0 is the fallback. A stored 9 or -1 fails the range test below, which also guards the
  // array index, and leaves this button checked.
  rbOSDPos[0].SetChecked(true);
  const int pos = prefs.ReadInteger("OSD.Info.Pos");
  if (pos >= 0 && pos < 6) rbOSDPos[static_cast<std::size_t>(pos)].SetChecked(true);
  LoadCheck(cbSubAutoload, "Subtitles.AutoLoad");
  LoadCheck(cbShowSize, "OSD.ShowSize");
  LoadCheck(cbSubDir, "Subtitles.UseFolder");
  // Set directly, so the field and button match the loaded box whether or not loading it raises
  // OnClick.
  edSubDir.SetEnabled(cbSubDir.Checked());
  bbSubDir.SetEnabled(cbSubDir.Checked());
  edSubDir.SetText(AnsiToUtf8(prefs.ReadString("Subtitles.Folder")));
  rgMicroDVDFPS.SetItemIndex(prefs.ReadInteger("Subtitles.SetMicroDVDFPS"));
  edMicroDVDFPS.SetText(AnsiToUtf8(prefs.ReadString("Subtitles.MicroDVDFPS")));
  LoadPreviewFont(pnSubPreview, shpSubsFont, "Subtitles", "Font");
  shpSubsShadow.SetBrush({prefs.ReadInteger("Subtitles.ShadowColor"), bsSolid});
  // The key that names the font differs between the two sets: Family here, Font for the subtitles.
  // SavePrefs must use the same pairs.
  LoadPreviewFont(pnInfoPreview, shpInfoFont, "OSD.Info.Font", "Family");
}

void TCPOSD::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  prefs.WriteBool("OSD.WithVideo", rbOSDWith.Checked());
  // Only index 1 counts as colour; index 0, or no selection at all, is saved as false.
  prefs.WriteBool("OSD.BG.IsColor", cbbBG.ItemIndex() == 1);
  prefs.WriteInteger("OSD.BG.Color", shpInfoBG.Brush().Color);
  SaveCheck(cbOSDInfoShow, "OSD.Info.Show");
  prefs.WriteText("OSD.InfoStr", Utf8ToAnsi(mmInfoStr.Text()));
  prefs.WriteInteger("OSD.Info.Duration", udInfoDur.Position());
  SaveCheck(cbAlertMsg, "OSD.Info.AlertMsg");
  SaveCheck(cbExtendedStyle, "OSD.ExtendedStyle");
  SaveCheck(cbPauseTime, "OSD.ShowPositionOnPause");
  SaveCheck(cbDurationSeek, "OSD.ShowTotalTimeOnSeek");
  // Starts at 0, so with no button checked the saved position equals the fallback used by
  // LoadPrefs.
  int pos = 0;
  for (int i = 0; i < 6; ++i)
    if (rbOSDPos[static_cast<std::size_t>(i)].Checked()) pos = i;
  prefs.WriteInteger("OSD.Info.Pos", pos);
  SaveCheck(cbSubAutoload, "Subtitles.AutoLoad");
  SaveCheck(cbShowSize, "OSD.ShowSize");
  SaveCheck(cbSubDir, "Subtitles.UseFolder");
  prefs.WriteString("Subtitles.Folder", Utf8ToAnsi(edSubDir.Text()));
  prefs.WriteInteger("Subtitles.SetMicroDVDFPS", rgMicroDVDFPS.ItemIndex());
  prefs.WriteString("Subtitles.MicroDVDFPS", Utf8ToAnsi(edMicroDVDFPS.Text()));
  // The complete font, colour included, comes from the preview panel. Whatever the pickers change
  // has to be put on the panel to be saved.
  WriteFontKeys(prefs, "Subtitles", "Font", pnSubPreview.Font());
  prefs.WriteInteger("Subtitles.ShadowColor", shpSubsShadow.Brush().Color);
  WriteFontKeys(prefs, "OSD.Info.Font", "Family", pnInfoPreview.Font());
  // Comes last, when both sets of font keys are already written. Without a main window the step is
  // skipped and the saved preferences stand.
  if (TfrMain* main = MainWindow()) main->LoadOSDFonts();
}

// Lets the user change the colour of a swatch and, if a panel is given, of its sample text.
// Cancelling leaves both as they were.
void TCPOSD::PickColor(TShape& swatch, TPanel* preview) {
  TColorDialog dialog;
  // With a panel the dialog starts from the font's colour, since the font is what gets saved;
  // otherwise it starts from the swatch.
  dialog.Color = preview ? preview->Font().Color : swatch.Brush().Color;
  LendTopmostForDialog(true);
  const bool ok = dialog.Execute();
  // Must run before the early return below, or cancelling would leave the topmost state lent out.
  LendTopmostForDialog(false);
  if (!ok) return;
  swatch.SetBrush({dialog.Color, bsSolid});
  if (preview) {
    // Changes a copy and sets it back, so name, size and style survive a change of colour.
    TFont font = preview->Font();
    font.Color = dialog.Color;
    preview->SetFont(font);
  }
}

void TCPOSD::PickFont(TPanel& preview) {
  TFontDialog dialog;
  // Without the font helper the dialog still opens, but it does not start from the preview font,
  // and accepting it leaves that font as it was.
  if (Core && Core->FontHelper) Core->FontHelper->AssignFont(preview.Font(), dialog.Font);
  LendTopmostForDialog(true);
  const bool ok = dialog.Execute();
  LendTopmostForDialog(false);
  if (!ok) return;
  // Starts from the current font, so an attribute that AssignFont does not fill in keeps its
  // present value.
  TFont font = preview.Font();
  if (Core && Core->FontHelper) Core->FontHelper->AssignFont(dialog.Font, font);
  preview.SetFont(font);
}

void TCPOSD::bbSubDirClick() {
  if (!Core || !Core->SystemHelper) return;
  const std::string folder = Core->SystemHelper->BrowseForFolder(Utf8ToAnsi(edSubDir.Text()));
  // An empty result means no folder was chosen, and the old path stays in the field.
  if (!folder.empty()) edSubDir.SetText(AnsiToUtf8(folder));
  TfrConfig* dialog = ConfigDialog();
  // Runs after a cancelled choice as well, because the topmost state has to be settled whatever
  // the user picked.
  if (dialog && dialog->KeepsOnTop()) dialog->LendTopmost(Application.Handle(), false);
}

// Opens the field menu at the mouse position. The constructor's queued call is what runs it, after
// the button press has been handled.
void TCPOSD::InfoFillMouseDown() {
  const bool onTop = MainStaysOnTop();
  const bool suspended = TopmostSuspended;
  // Suspends the main window's stay-on-top handling while the menu is open. The earlier value is
  // put back afterwards instead of false, so a suspension that was already in force outlasts the
  // menu.
  if (onTop) TopmostSuspended = true;
  POINT cursor{};
  GetCursorPos(&cursor);
  pmInfoFill.Popup(cursor.x, cursor.y);
  if (MainStaysOnTop()) TopmostSuspended = suspended;
}

// Replaces the selected text, or inserts at the caret when nothing is selected. An item named
// ARTIST yields {ARTIST}.
void TCPOSD::MenuItemClick(TMenuItem& item) { mmInfoStr.SetSelText("{" + item.Name + "}"); }

void TCPOSD::Localize() {
  gbOSDType.SetCaption(Padded(LangText("Config.OSD.Type")));
  rbOSDOver.SetCaption(LangText("Config.OSD.Type.Over"));
  rbOSDWith.SetCaption(LangText("Config.OSD.Type.With"));
  gbBackground.SetCaption(Padded(LangText("Config.OSD.BG")));
  // Items are renamed in place here, so the selection need not be saved as it is for the FPS group
  // below.
  cbbBG.SetItem(0, LangText("Config.OSD.BG.Transparent"));
  cbbBG.SetItem(1, LangText("Config.OSD.BG.Color"));
  gbInfo.SetCaption(Padded(LangText("Config.OSD.Info")));
  gbAddition.SetCaption(Padded(LangText("Config.OSD.Info.Addition")));
  cbOSDInfoShow.SetCaption(LangText("Config.OSD.Show"));
  cbAlertMsg.SetCaption(LangText("Config.OSD.Info.AlertMsg"));
  cbExtendedStyle.SetCaption(LangText("Config.OSD.Info.ExtendedStyle"));
  cbPauseTime.SetCaption(LangText("Config.OSD.Info.ShowPositionOnPause"));
  cbDurationSeek.SetCaption(LangText("Config.OSD.Info.ShowTotalTimeOnSeek"));
  gbInfoPos.SetCaption(Padded(LangText("Config.OSD.Info.Position")));
  lbInfoStr.SetCaption(LangText("Config.OSD.Info.Text"));
  gbSubs.SetCaption(Padded(LangText("Config.OSD.Subs")));
  gbSubDir.SetCaption(Padded(LangText("Config.OSD.Subs.Dir")));
  cbSubAutoload.SetCaption(LangText("Config.Subs.Autoload"));
  cbShowSize.SetCaption(LangText("Config.OSD.ShowSize"));
  Label2.SetCaption(LangText("Config.OSD.TimeName"));
  rgMicroDVDFPS.SetCaption(Padded(LangText("Config.Subs.MicroDVDFPS")));
  // SetItems replaces the whole list, so the chosen index is read first and set again afterwards.
  const int fps = rgMicroDVDFPS.ItemIndex();
  rgMicroDVDFPS.SetItems({LangText("Config.Subs.MicroDVDFPS.AsMovie"), LangText("Config.Subs.MicroDVDFPS.Custom")});
  rgMicroDVDFPS.SetItemIndex(fps);
  PageControl.UpdateTabs();
  // The design captions of the field menu are already Russian, so there is nothing to look up.
  // Code added after this line would not run for that language.
  if (PrefsOrNone().ReadString("FrontEnd.Language") == "Russian") return;
  const auto& menus = FieldMenus();
  for (int m = 0; m < static_cast<int>(menus.size()); ++m) {
    // Menu item m belongs to table entry m, as the constructor added them. Fields with a null key
    // keep their design caption.
    TMenuItem& sub = pmInfoFill.Items.Items(m);
    sub.Caption = LangText(menus[static_cast<std::size_t>(m)].LangKey);
    for (int i = 0; i < sub.Count(); ++i)
      if (const char* key = menus[static_cast<std::size_t>(m)].Fields[static_cast<std::size_t>(i)].LangKey)
        sub.Items(i).Caption = LangText(key);
  }
}
