// The crawlers' hall's flyer locker (level 2, path 1, camera 1): past the stop where the awake crawler turns, a
// locker whose record is a flying guard's; a crawler that climbs in comes out as a flying guard.
#pragma once

#include "tools/datakit/PathWriter.h"

namespace sample {

inline constexpr int kCrawlFlyerLockerLeft = 352; // the record's left edge (20 wide), right of the stop

} // namespace sample

void SampleFlyingLocker_AddRecord(PathDescription* crawlersHall);
