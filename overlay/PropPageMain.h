// The filter's property page: edits the overlay settings through the
// filter's IModuleConfig and commits them on apply.
#pragma once

#include "DVDenoiserConfig.h"
#include "PropertyPage.h"

#include <wrl/client.h>

namespace DENOISER {

class PropPageMain : public dshowbase::CBasePropertyPage {
public:
  static dshowbase::CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);

  explicit PropPageMain(IUnknown* outer);
  ~PropPageMain() override;

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Fills the controls from the edited record.
  void UpdateControls();

private:
  void OnCommand(int control);
  // A path from the open dialog into an edit box.
  void Browse(int edit, const char* filter, const char* defaultExtension);

  Microsoft::WRL::ComPtr<IModuleConfig> config_;
  DVDenoiserConfig asRead_;
  DVDenoiserConfig edited_;
};

} // namespace DENOISER
