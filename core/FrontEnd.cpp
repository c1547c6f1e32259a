#include "FrontEnd.h"

HWND ApplicationHandle = nullptr;
IMainWindow* frMain = nullptr;
IConfigDialog* frConfig = nullptr;
