// The process entry hands over to the game's WinMain; no command line is read.
#include "hgewinapi.h"

int main() { return WinMain(nullptr, nullptr, nullptr, 0); }
