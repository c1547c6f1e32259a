// The property page: shown in the system's property frame, driven by a
// timer while the frame runs its modal loop, and hosted in a window of the
// test's own for the edits and apply, which that frame leaves to its host.
#include "Guids.h"
#include "LumaveilTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <olectl.h>

#include <functional>
#include <string>

using namespace lumaveil_test;
using namespace DENOISER;

namespace {

// The control ids of the page.
constexpr int Defaults = 1057, Position = 1064, Text = 1066, Interval = 1077,
              Transparency = 1079, FontSize = 1084, Picture = 1106, KeepProportions = 1111;

// Global because a timer callback gets no context pointer. Show sets it before starting the timer,
// so only one Show may run at a time.
std::function<void(HWND frame, HWND page)> action;

BOOL CALLBACK FindPage(HWND window, LPARAM result) {
  // The page is recognised by a control on it, whose parent is the page window. If none is found,
  // the caller's handle keeps its old value.
  if (GetDlgCtrlID(window) == Interval) {
    *reinterpret_cast<HWND*>(result) = GetParent(window);
    return FALSE;
  }
  return TRUE;
}

// Runs the action once the page is up, then closes the frame with the
// button the action names.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND frame = GetActiveWindow();
  HWND page = nullptr;
  if (frame)
    EnumChildWindows(frame, FindPage, reinterpret_cast<LPARAM>(&page));
  // The frame or its page is not up yet; the timer keeps running and tries again 200 ms later.
  if (!page)
    return;
  // Stopped before the action runs, so that the action happens once.
  KillTimer(nullptr, timer);
  action(frame, page);
}

std::string ControlText(HWND page, int id) {
  char text[256] = "";
  GetDlgItemTextA(page, id, text, sizeof(text));
  return text;
}

// Setting the text of a single-line edit control also sends EN_CHANGE to its parent, so the page
// hears of it as of typing.
void Type(HWND page, int id, const char* text) { SetDlgItemTextA(page, id, text); }

// Posted, not sent, so the action returns before the frame handles the button.
void Press(HWND frame, int button) { PostMessageW(frame, PSM_PRESSBUTTON, button, 0); }

// Gives each test a new filter and no saved settings. Settings are deleted before the filter is
// created and again after it is released, so nothing carries over between tests.
class Page : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void SetUp() override {
    RegisterModule();
    DeleteSettings();
    filter = CreateLumaveil();
    config = ConfigOf(filter.Get());
  }
  void TearDown() override {
    config.Reset();
    filter.Reset();
    DeleteSettings();
  }

  // Shows the filter's pages as a host does and runs the action in them.
  void Show(std::function<void(HWND, HWND)> run) {
    action = std::move(run);
    // Must start before OleCreatePropertyFrame, which blocks until the frame closes; its message
    // loop is what delivers the timer.
    SetTimer(nullptr, 0, 200, OnTimer);
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(S_OK, filter.As(&pages));
    CAUUID ids{};
    ASSERT_EQ(S_OK, pages->GetPages(&ids));
    IUnknown* object = filter.Get();
    HRESULT hr = OleCreatePropertyFrame(nullptr, 0, 0, L"Lumaveil", 1, &object, ids.cElems,
                                        ids.pElems, 0, 0, nullptr);
    // The caller owns the id array, and it is freed before the assertion, which may leave the
    // function.
    CoTaskMemFree(ids.pElems);
    ASSERT_EQ(S_OK, hr);
  }

  ComPtr<IBaseFilter> filter;
  ComPtr<IModuleConfig> config;
};

} // namespace

TEST_F(Page, ShowsTheFiltersSettings) {
  ComPtr<IParamConfig> transparency;
  config->GetParamConfig(&ParamTransparency, &transparency);
  ModuleConfig::ScopedVariant value;
  value.vt = VT_R8;
  // Shown as 75: the page drops the fraction.
  value.dblVal = 75.5;
  transparency->SetValue(&value, TRUE);

  std::string interval, shownTransparency, text;
  // Starting position at -1 keeps the expected 0 from passing if the action never ran.
  LRESULT positions = 0, sizes = 0, position = -1, checked = 0;
  // Values are copied out here because the controls are gone once the frame closes.
  Show([&](HWND frame, HWND page) {
    interval = ControlText(page, Interval);
    shownTransparency = ControlText(page, Transparency);
    text = ControlText(page, Text);
    positions = SendDlgItemMessageW(page, Position, CB_GETCOUNT, 0, 0);
    sizes = SendDlgItemMessageW(page, FontSize, CB_GETCOUNT, 0, 0);
    position = SendDlgItemMessageW(page, Position, CB_GETCURSEL, 0, 0);
    checked = IsDlgButtonChecked(page, KeepProportions);
    Press(frame, PSBTN_CANCEL);
  });
  EXPECT_EQ("60.0", interval);
  EXPECT_EQ("75", shownTransparency);
  EXPECT_EQ("Lumaveil", text);
  EXPECT_EQ(6, positions);
  EXPECT_EQ(21, sizes);
  EXPECT_EQ(0, position);
  EXPECT_EQ(BST_CHECKED, checked);
}

namespace {

// What a property frame gives a page: it hears when the page turns dirty.
class Site : public IPropertyPageSite {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IPropertyPageSite) {
      *object = static_cast<IPropertyPageSite*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the fixture owns the site as a member; Release never deletes it,
  // and the page must let go of it before the fixture ends.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
    // Flags accumulate, so a later call cannot hide that the page once reported itself dirty.
    statusChanges |= flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }
  DWORD statusChanges = 0;
};

// The page hosted in a window of the test's own, as a frame hosts it.
class HostedPage : public Page {
protected:
  void SetUp() override {
    Page::SetUp();
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_PropPageMain, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&page)));
    parent = CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW, 0, 0, 500, 500, nullptr,
                             nullptr, nullptr, nullptr);
    // Site and objects come before Activate, so the page has the filter when its controls are
    // filled.
    ASSERT_EQ(S_OK, page->SetPageSite(&site));
    IUnknown* object = filter.Get();
    ASSERT_EQ(S_OK, page->SetObjects(1, &object));
    PROPPAGEINFO info{};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    EXPECT_STREQ(L"Главная", info.pszTitle);
    EXPECT_GT(info.size.cx, 200);
    CoTaskMemFree(info.pszTitle);
    RECT area{0, 0, info.size.cx, info.size.cy};
    ASSERT_EQ(S_OK, page->Activate(parent, &area, TRUE));
    EnumChildWindows(parent, FindPage, reinterpret_cast<LPARAM>(&window));
    ASSERT_NE(nullptr, window);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the page's window goes before its parent, and the page drops the
    // filter and the site before they are released.
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page.Reset();
    DestroyWindow(parent);
    Page::TearDown();
  }

  // Reads the value not yet committed, by passing FALSE, and converts it to a double so that
  // integer parameters can be compared too.
  double Pending(const GUID& id) {
    ComPtr<IParamConfig> param;
    config->GetParamConfig(&id, &param);
    ModuleConfig::ScopedVariant value;
    param->GetValue(&value, FALSE);
    VariantChangeType(&value, &value, 0, VT_R8);
    return value.dblVal;
  }

  Site site;
  ComPtr<IPropertyPage> page;
  HWND parent = nullptr;
  HWND window = nullptr;
};

} // namespace

TEST_F(HostedPage, AppliedEditsReachTheFilterAndItsSavedSettings) {
  EXPECT_EQ(S_FALSE, page->IsPageDirty());
  Type(window, Interval, "abc"); // no number: 0.0
  EXPECT_EQ(S_OK, page->IsPageDirty());
  EXPECT_EQ(DWORD(PROPPAGESTATUS_DIRTY), site.statusChanges);
  Type(window, Transparency, "150");
  Type(window, Picture, "C:\\logo.png");
  SendDlgItemMessageW(window, FontSize, CB_SETCURSEL, 13, 0);
  // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(FontSize, CBN_SELCHANGE), 0);
  EXPECT_EQ(60.0, GetNumber(config.Get(), ParamInterval)); // nothing applied yet

  ASSERT_EQ(S_OK, page->Apply());
  EXPECT_EQ(S_FALSE, page->IsPageDirty());
  EXPECT_EQ(0.0, GetNumber(config.Get(), ParamInterval));
  EXPECT_EQ(100.0, GetNumber(config.Get(), ParamTransparency));
  EXPECT_EQ("100", ControlText(window, Transparency)); // read back after clamping
  EXPECT_EQ(13.0, GetNumber(config.Get(), ParamFontSize));
  EXPECT_EQ(L"C:\\logo.png", GetText(config.Get(), ParamPicturePath));
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, KEY_READ, &key));
  // Asks only whether the value exists; its contents are not read.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Options", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
}

TEST_F(HostedPage, DefaultsButtonWritesPendingValuesAtOnce) {
  SetNumber(config.Get(), ParamTransparency, 20);
  SetNumber(config.Get(), ParamInterval, 5);
  config->CommitChanges(nullptr);
  // Activating again builds a new page window, so the old handle is stale and has to be looked up
  // afresh below.
  page->Deactivate();
  RECT area{0, 0, 300, 300};
  page->Activate(parent, &area, TRUE); // shows the committed values
  EnumChildWindows(parent, FindPage, reinterpret_cast<LPARAM>(&window));
  EXPECT_EQ("5.0", ControlText(window, Interval));

  SendMessageW(window, WM_COMMAND, MAKEWPARAM(Defaults, BN_CLICKED), 0);
  EXPECT_EQ(S_OK, page->IsPageDirty());
  EXPECT_EQ("60.0", ControlText(window, Interval));
  // The button changes the pending values only: transparency is 75 here while the committed one is
  // still 20.
  EXPECT_EQ(75.0, Pending(ParamTransparency));
  EXPECT_EQ(60.0, Pending(ParamInterval));
  EXPECT_EQ(20.0, GetNumber(config.Get(), ParamTransparency)); // until a commit
  EXPECT_EQ(5.0, GetNumber(config.Get(), ParamInterval));
}
