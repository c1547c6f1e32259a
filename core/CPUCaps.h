// The processor capability flags of the debug log's system-information
// block, detected once at start-up. Portable (no Windows header).
#pragma once

#include "CPUID.h"

struct TCPUCaps {
  bool MMX = false;
  bool MMX2 = false;
  bool SSE = false;
  bool SSE2 = false;
  bool SSE3 = false;
  bool X64 = false;
};

inline TCPUCaps CPUCaps;

bool HasCPUID();
bool CheckMMX();
bool CheckMMX2();
bool CheckSSE();
bool CheckSSE2();
bool CheckSSE3();
bool Check64();
void DetectCPUCaps();
// The flags as the leaves say them.
void DetectCPUCaps(const TCpuidLeaves& leaves);
