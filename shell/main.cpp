// The process entry hands over to the game's WinMain; no command line is read.
#include "hge_windows.h"

int main() { return WinMain(nullptr, nullptr, nullptr, 0); }
