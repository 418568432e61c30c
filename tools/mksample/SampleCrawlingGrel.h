// The crawlers' hall: level 2, path 1, two cameras in a row. In camera 1 a crawling Grel crawls to and fro between
// the wall and a stop; the hero starts beside it. Camera 2 holds a wall button under a status light, a sleeping
// crawling Grel whose switch the button works, and a guard locker by the far wall.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kCrawlPath = 1;
inline constexpr int kCrawlCameras[] = {1, 2};
inline constexpr int kCrawlFloorY = 200;
inline constexpr int kCrawlHeroX = 60;
inline constexpr int kCrawlerX = 200;      // the awake crawler's record (left edge)
inline constexpr int kCrawlStopX = 330;    // where it turns back
inline constexpr int kCrawlButtonX = 462;  // the wall button's middle, on a grid line
inline constexpr int kCrawlSleeperX = 560; // the sleeper's record (left edge)
inline constexpr int kCrawlLockerX = 680;  // the locker record's left edge (40 wide)
inline constexpr int16_t kCrawlButtonSwitch = 20;

} // namespace sample

// Level 2, path 1.
PathDescription SampleCrawlingGrel_Path();
// The camera files of path 1.
bool SampleCrawlingGrel_Cameras(SampleFiles* out, std::string* error);
// "CRAWLGRL.BND" (the crawling guard, 'Anim' 449) and "LOCKER.BAN" (the locker door, 'Anim' 448).
bool SampleCrawlingGrel_Art(SampleFiles* out, std::string* error);
