/*
 * Holds the core's two window pointers, both null at program start.
 */
#include "FrontEnd.h"

IMainWindow* frMain = nullptr;
IConfigDialog* frConfig = nullptr;
