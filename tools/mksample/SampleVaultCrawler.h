// The vault's crawling Grel (level 1, path 7, camera 1): it waits by the well before the floor plate, on
// a switch nothing turns on; chanted over, it crawls under the button and presses it (Up). Its art,
// "CRAWLGRL.BND", and the "VAPOR.BAN" its factory asks for go into the mines' archive as well.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kVaultCrawlerX = 162; // the record's left edge, on a grid line
inline constexpr int kVaultButtonGridX = 237;
inline constexpr int16_t kVaultCrawlerSwitch = 67;

} // namespace sample

void SampleVaultCrawler_AddRecord(PathDescription* vault);
bool SampleVaultCrawler_AddArt(SampleFiles* minesArchive, std::string* error);
