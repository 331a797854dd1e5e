// The stored table of the three best scores, row 0 the best. Each screen
// that shows it keeps its own copy in fields of its own.
#pragma once

#include <cstdint>
#include <string>

#include "hge.h"

inline constexpr const char* kBestNamesSection = "High_Scores_Names";
inline constexpr const char* kBestPointsSection = "High_Scores_Points";

// Reads rows 1..3 from the engine's INI store; missing rows read "ERROR", 0.
void LoadBestTable(HGE* engine, std::string (&bestNames)[3], std::int32_t (&bestPoints)[3]);

// Puts the points into the table when they belong there (ties go above):
// shifts the lower points down, sets highScoreSlot and returns true; else
// returns false and changes nothing. Names are not touched.
bool RankPoints(std::int32_t points, std::int32_t (&bestPoints)[3], int& highScoreSlot);

// Stores the points ranked at highScoreSlot with the handle. They are ranked
// again against the table now in the file, which another copy of the game
// may have changed since this one loaded it; unchanged, that gives the same
// rows as the loaded table. The names below the new slot shift down, the
// handle goes into it and all three rows are written; the copy in memory
// becomes the stored table, and highScoreSlot its new row (-1 and nothing
// written when better scores stored meanwhile left no room). Call it
// inside the engine's frame: the engine holds the file's lock from the
// read to the write.
void SaveBestTable(HGE* engine, const std::string& handle, std::string (&bestNames)[3],
                   std::int32_t (&bestPoints)[3], int& highScoreSlot);
