// Hands the configuration dialog's module pages what they reach of the core.
#pragma once

class TCore;

void WireConfigPages(TCore& core);
