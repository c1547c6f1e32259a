/*
 * Reports the processor's capability flags, either one by one on demand or all together into the
 * global CPUCaps from one set of leaves.
 */
#include "CPUCaps.h"

bool HasCPUID() { return ReadCpuidLeaves().Basic1.has_value(); }
bool CheckMMX() { return ReadCpuFeatures().MMX; }
bool CheckMMX2() { return ReadCpuFeatures().MMX2; }
bool CheckSSE() { return ReadCpuFeatures().SSE; }
bool CheckSSE2() { return ReadCpuFeatures().SSE2; }
bool CheckSSE3() { return ReadCpuFeatures().SSE3; }
bool Check64() { return ReadCpuFeatures().X64; }

void DetectCPUCaps() { DetectCPUCaps(ReadCpuidLeaves()); }

void DetectCPUCaps(const TCpuidLeaves& leaves) {
  const TCpuFeatures f = CpuFeaturesOf(leaves);
  // Positional: the values must follow the field order of TCPUCaps.
  CPUCaps = {f.MMX, f.MMX2, f.SSE, f.SSE2, f.SSE3, f.X64};
}
