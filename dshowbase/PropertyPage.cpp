/*
 * Runs a property page as a modeless dialog built from a resource, leaving the page's content to
 * the derived class's On... hooks. A host gives it a site and one object, then activates it;
 * activation creates the dialog, and DialogProc ties window and page together through the window's
 * user data. window_, set only while the dialog exists, decides which calls are valid. An edit
 * reported through SetDirty stays pending until Apply gets a success from OnApplyChanges.
 */
#include "PropertyPage.h"

namespace dshowbase {

CBasePropertyPage::CBasePropertyPage(IUnknown* outer, int dialogId, int titleId)
    : CUnknown(outer), dialogId_(dialogId), titleId_(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
  // Covers a page released without Deactivate. The derived part is already destroyed here, so
  // messages sent during the destruction reach the base OnReceiveMessage.
  if (window_)
    DestroyWindow(window_);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::NonDelegatingQueryInterface(REFIID iid,
                                                                         void** object) {
  if (iid == IID_IPropertyPage)
    return GetInterface(static_cast<IPropertyPage*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  // A site can't be replaced directly: the old one must first be cleared with null, and clearing
  // twice fails too.
  if (site) {
    if (site_)
      return E_UNEXPECTED;
    site_ = site;
  } else {
    if (!site_)
      return E_UNEXPECTED;
    site_.Reset();
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (!rect)
    return E_POINTER;
  if (window_)
    return E_UNEXPECTED;
  // WM_INITDIALOG arrives inside this call, so DialogProc has set window_ before it returns.
  // OnActivate, Move and Show below depend on that.
  HWND window = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(dialogId_), parent,
                                   DialogProc, reinterpret_cast<LPARAM>(this));
  if (!window)
    return E_OUTOFMEMORY;
  OnActivate();
  Move(rect);
  return Show(SW_SHOWNORMAL);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Deactivate() {
  if (!window_)
    return E_UNEXPECTED;
  OnDeactivate();
  DestroyWindow(window_);
  window_ = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info)
    return E_POINTER;
  wchar_t title[256] = L"";
  LoadStringW(ModuleInstance(), titleId_, title, 256);
  // The copy is task memory that passes to the caller through pszTitle. Making it first means a
  // failure leaves info untouched and creates no window.
  LPOLESTR copy = nullptr;
  if (FAILED(CopyToTaskMemory(title, &copy)))
    return E_OUTOFMEMORY;

  // The size in pixels is what the dialog template gives with its font;
  // a hidden instance of the dialog measures it.
  SIZE size{0, 0};
  // The null page parameter keeps the probe away from window_ and OnReceiveMessage, so measuring
  // works while the real dialog is open. If creation fails, the size stays 0 by 0 and the call
  // still succeeds.
  if (HWND probe = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(dialogId_),
                                      GetDesktopWindow(), DialogProc, 0)) {
    RECT bounds;
    GetWindowRect(probe, &bounds);
    size.cx = bounds.right - bounds.left;
    size.cy = bounds.bottom - bounds.top;
    DestroyWindow(probe);
  }

  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = copy;
  info->size = size;
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  // Only a single object is supported; two or more are refused, and zero disconnects.
  if (count == 1) {
    if (!objects || !objects[0])
      return E_POINTER;
    objectSet_ = true;
    return OnConnect(objects[0]);
  }
  if (count == 0) {
    objectSet_ = false;
    return OnDisconnect();
  }
  return E_UNEXPECTED;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Show(UINT command) {
  if (!window_)
    return E_UNEXPECTED;
  ShowWindow(window_, command);
  InvalidateRect(window_, nullptr, TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Move(LPCRECT rect) {
  if (!rect)
    return E_POINTER;
  if (!window_)
    return E_UNEXPECTED;
  // MoveWindow wants a width and height, not corners: left 10, top 20, right 210, bottom 120
  // becomes 200 by 100 at (10, 20).
  MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
             TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Apply() {
  if (!objectSet_ || !site_)
    return E_UNEXPECTED;
  if (!dirty_)
    return S_OK;
  // On failure the page stays dirty, so a later Apply tries again.
  HRESULT hr = OnApplyChanges();
  if (SUCCEEDED(hr))
    dirty_ = false;
  return hr;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::TranslateAccelerator(MSG*) { return E_NOTIMPL; }

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void CBasePropertyPage::SetDirty() {
  // Set before the notification, so a site that calls IsPageDirty from OnStatusChange already gets
  // S_OK.
  dirty_ = true;
  if (site_)
    site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    if (auto* page = reinterpret_cast<CBasePropertyPage*>(lParam))
      page->window_ = window;
    return TRUE;
  }
  // Null for messages sent before WM_INITDIALOG, such as WM_SETFONT, and for the measuring probe;
  // these get default handling.
  auto* page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
  if (!page)
    return FALSE;
  return page->OnReceiveMessage(window, message, wParam, lParam);
}

} // namespace dshowbase
