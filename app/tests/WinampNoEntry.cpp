// A module in the plug-in folder without the plug-in entry point.
extern "C" __declspec(dllexport) int SomethingElse() { return 1; }
