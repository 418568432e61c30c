// The sample mines' story stone and its movie.
#include "tools/mksample/SampleHeroPlaces.h"

#include "engine/world/MapRecordType.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleMovies.h"

void SampleHeroPlaces_AddRecords(PathDescription* d)
{
    using namespace sample;
    // In the tunnel's last camera (7), by the far wall.
    const int x = kMinesRightWallX - 60;
    PathRecordDesc stone =
        PathRecord_Plain(MapRecordType::StoryStone, MapRect{int16_t(x - 15), int16_t(kMinesFloorY - 50),
                                                            int16_t(x + 15), int16_t(kMinesFloorY)});
    stone.S16(16, kSampleStoryStoneMovie).S16(18, 0).S16(20, kSampleStoryStoneSwitch).S16(22, 0);
    d->records.push_back(stone);
}

SampleFile SampleHeroPlaces_StoryMovie()
{
    return SampleMovie_StoryFilm();
}
