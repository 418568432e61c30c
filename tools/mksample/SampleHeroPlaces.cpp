// The sample mines' story stone and its movie.
#include "tools/mksample/SampleHeroPlaces.h"

#include "engine/world/MapRecordType.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleMovies.h"

void SampleHeroPlaces_AddRecords(PathDescription* d)
{
    using namespace sample;
    // In the tunnel's last camera (7), by the far wall; used from anywhere in front of the slab drawn there.
    static_assert(kSampleStoryStoneX == kMinesRightWallX - 60);
    const int x = kSampleStoryStoneX, half = kSampleStoryStoneHalfWidth;
    PathRecordDesc stone =
        PathRecord_Plain(MapRecordType::StoryStone, MapRect{int16_t(x - half), int16_t(kMinesFloorY - 50),
                                                            int16_t(x + half), int16_t(kMinesFloorY)});
    stone.S16(16, kSampleStoryStoneMovie).S16(18, 0).S16(20, kSampleStoryStoneSwitch).S16(22, 0);
    d->records.push_back(stone);
}

SampleFile SampleHeroPlaces_StoryMovie()
{
    return SampleMovie_StoryFilm();
}
