// The sample movies play through the decoder: every frame decodes, the logos fill the screen and are heard, and
// the title card's change of note falls within one frame of the second boundary.
#include "tools/mksample/SampleMovies.h"
#include "tools/mksample/SampleFilmScenes.h"
#include "frontend/movie/MovieDecoder.h"
#include "frontend/movie/MovieTransform.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Played
{
    int frames = 0;
    int width = 0;
    std::vector<int16_t> sound;
    std::vector<uint64_t> frameSums; // a sum over each decoded frame's pixels
};

Played Play(const SampleFile& file)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + file.name);
    EXPECT_TRUE(DataKit_WriteFile(path, file.bytes));
    int32_t code = -1;
    MOV_t* m = MOV_Open(path.string().c_str(), &code);
    EXPECT_EQ(code, kMovOpened);
    Played p;
    if (!m) {
        return p;
    }
    p.width = m->info.MacroblocksWide() * 32;
    auto take = [&](const uint8_t* s) {
        for (int i = 0; s && i < m->info.audio.samplesPerFrame; ++i) {
            p.sound.push_back(int16_t(s[2 * i] | s[2 * i + 1] << 8));
        }
    };
    std::vector<uint8_t> surface(640 * 480 * 2);
    MOV_SetOutputFormat(640 * 2, 2, 9);
    for (int i = 0; i < m->info.LeadIn(); ++i) {
        EXPECT_TRUE(MOV_NextFrame(m));
        take(MOV_NextAudio(m));
    }
    MOV_ReadFrame(m);
    while (MOV_ReadFrame(m)) {
        EXPECT_TRUE(MOV_DecodeFrame(m, surface.data()));
        take(MOV_NextAudio(m));
        uint64_t sum = 0;
        for (size_t i = 0; i < surface.size(); i += 2) {
            sum = sum * 31 + surface[i] + (uint64_t(surface[i + 1]) << 8);
        }
        p.frameSums.push_back(sum);
        ++p.frames;
    }
    MOV_Close(m);
    std::filesystem::remove(path);
    return p;
}

TEST(SampleMovies, PlayWholeWithTheToneInSync)
{
    const Played studio = Play(SampleMovie_PictureLogo());
    EXPECT_EQ(studio.frames, 45);
    EXPECT_EQ(studio.width, 640) << "shown doubled, the logo fills the screen";
    ASSERT_EQ(studio.sound.size(), 45u * 1470);
    EXPECT_GT(*std::max_element(studio.sound.begin(), studio.sound.end()), 4000);
    const Played sound = Play(SampleMovie_SoundLogo());
    EXPECT_EQ(sound.width, 640);
    EXPECT_EQ(sound.frames, 45);
    ASSERT_EQ(sound.sound.size(), 45u * 1470);
    // Rising zero crossings: their spacing tells the pitch; the first one at the higher pitch marks the change.
    std::vector<size_t> rising;
    for (size_t i = 1; i < sound.sound.size(); ++i) {
        if (sound.sound[i - 1] < 0 && sound.sound[i] >= 0) {
            rising.push_back(i);
        }
    }
    const double period0 = 22050 / SampleMovie_ToneHz(0);
    size_t change = 0;
    for (size_t k = 1; k < rising.size(); ++k) {
        if (double(rising[k] - rising[k - 1]) < period0 * 0.75) {
            change = rising[k - 1];
            break;
        }
    }
    EXPECT_NEAR(double(change), 22050.0, 1470.0);
}

// The route's films are scenes that move and are heard: every frame decodes, the frames change as the figures
// walk and work, and the track is not silent.
TEST(SampleMovies, TheRoutesFilmsPlayWholeMovingAndHeard)
{
    struct Film
    {
        SampleFile (*make)();
        const char* name;
        int frames;
    };
    for (const Film& film : {Film{SampleFilm_Mines, "MIMV01.qvv", kSampleFilmMinesFrames},
                             Film{SampleFilm_Awakening, "MIMV24.qvv", kSampleFilmAwakeningFrames},
                             Film{SampleFilm_Story, "STMV04.qvv", kSampleFilmStoryFrames},
                             Film{SampleFilm_Road, "STMV01.qvv", kSampleFilmPassageFrames},
                             Film{SampleFilm_Guards, "STMV05.qvv", kSampleFilmPassageFrames}}) {
        SCOPED_TRACE(film.name);
        const SampleFile file = film.make();
        EXPECT_EQ(file.name, film.name);
        const Played played = Play(file);
        EXPECT_EQ(played.frames, film.frames);
        EXPECT_EQ(played.width, 640);
        ASSERT_FALSE(played.sound.empty());
        EXPECT_GT(*std::max_element(played.sound.begin(), played.sound.end()), 3000);
        ASSERT_EQ(played.frameSums.size(), size_t(film.frames));
        const size_t middle = played.frameSums.size() / 2;
        EXPECT_NE(played.frameSums[middle], played.frameSums[middle + 3]) << "nothing moves";
        EXPECT_NE(played.frameSums[middle], played.frameSums[0]) << "no picture after the fade in";
    }
}

} // namespace
