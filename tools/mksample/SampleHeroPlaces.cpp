// The sample mines' story stone and its movie.
#include "tools/mksample/SampleHeroPlaces.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/StoryStoneRecord.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleFilmScenes.h"

void SampleHeroPlaces_AddRecords(PathDescription* d)
{
    using namespace sample;
    // In the tunnel's last camera (7), by the far wall; used from anywhere in front of the slab drawn there.
    static_assert(kSampleStoryStoneX == kMinesRightWallX - 60);
    const int x = kSampleStoryStoneX, half = kSampleStoryStoneHalfWidth;
    StoryStoneRecord stone;
    stone.movie = kSampleStoryStoneMovie;
    stone.camera = 0;
    stone.switchId = kSampleStoryStoneSwitch;
    d->records.push_back(PathRecord_Of(
        MapRecordType::StoryStone,
        MapRect{int16_t(x - half), int16_t(kMinesFloorY - 50), int16_t(x + half), int16_t(kMinesFloorY)}, stone));
}

SampleFile SampleHeroPlaces_StoryMovie()
{
    return SampleFilm_Mines();
}
