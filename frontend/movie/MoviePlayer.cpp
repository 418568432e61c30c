// The movie player: file search, sound lead-in and streaming, play-cursor sync with frame skipping, the key exits
// and the hand-over of the last frame to the game's screen.
#include "frontend/movie/MoviePlayer.h"

#include "POS/MYDDRAW.h"
#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/Shell.h"
#include "frontend/movie/MovieAudio.h"
#include "frontend/movie/MovieObject.h"
#include "frontend/movie/MovieTransform.h"
#include "platform/ErrorOutput.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Plays one movie, blocking, until it ends or a key stops it. Movie_PlayLoop opens the file, makes
// the sound buffer, sets the decoder's output, queues the lead-in sound and reads ahead; each pass
// then draws or skips a picture, streams its sound, flips, reads on and waits. The wait follows
// the sound's play cursor, or timeGetTime when there is no working sound. All steps share the one
// state P, reset at each start, so movies cannot overlap, and each exit after opening must free
// the sound and close the movie.
MoviePlayerState gMoviePlayer;
int32_t gMoviePictureQuality = 1;

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenLines = 480;
constexpr int kKeysIgnoredFrames = 15;
constexpr int32_t kBehindFrames = 3;
constexpr uint32_t kGiveUpMs = 2000;
constexpr int32_t kSoundVolume = 116;
constexpr int32_t kSoundPriority = 100;
constexpr size_t kVramRowPixels = 1024;

MoviePlayerState& P = gMoviePlayer;

// A whole-surface lock that restores a lost surface once; null when it cannot be had.
uint8_t* LockSurface(LPDIRECTDRAWSURFACE surface, DDSURFACEDESC& desc)
{
    if (!surface) {
        return nullptr;
    }
    desc = {};
    // DirectDraw checks dwSize, so it must be set before the Lock.
    desc.dwSize = sizeof desc;
    HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST) {
        if (surface->Restore() != DD_OK) {
            return nullptr;
        }
        hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    return hr == DD_OK ? static_cast<uint8_t*>(desc.lpSurface) : nullptr;
}

int Lines(const DDSURFACEDESC& desc)
{
    return int(desc.dwHeight) < kScreenLines ? int(desc.dwHeight) : kScreenLines;
}

int RowBytes(const DDSURFACEDESC& desc)
{
    // Two bytes a pixel, since SetOutput accepts only 16-bit surfaces: a surface 800 wide gives
    // 1280 bytes. Rows are still stepped by lPitch, which may be larger.
    const int width = int(desc.dwWidth) < kScreenWidth ? int(desc.dwWidth) : kScreenWidth;
    return width * 2;
}

void ClearOddLines(uint8_t* pixels, const DDSURFACEDESC& desc)
{
    for (int y = 1; y < Lines(desc); y += 2) {
        std::memset(pixels + ptrdiff_t(y) * desc.lPitch, 0, size_t(RowBytes(desc)));
    }
}

// Stops the sound for the rest of the movie but keeps the buffer, so FreeSound is still due. From
// here on Synchronise goes by the clock.
void SoundOff()
{
    if (P.soundOn && P.sound.buffer) {
        P.sound.buffer->Stop();
    }
    P.soundOn = false;
}

void FreeSound()
{
    if (P.soundMade) {
        SND_Free(&P.sound);
    }
    // Clearing the flags and the sound makes a second call do nothing, which lets the catch in
    // Movie_Play call this at whatever point the movie had reached.
    P.soundMade = false;
    P.soundOn = false;
    P.sound = {};
}

void CloseMovie()
{
    MOV_Close(P.movie);
    P.movie = nullptr;
}

// Runs before a movie, so that a key still held from earlier cannot end it, and after a key exit,
// so that the same press is not still down when the game goes on. Pumping messages keeps the
// window answering meanwhile.
void WaitForKeysReleased()
{
    while (KEY_IsDown(VK_ESCAPE) || KEY_IsDown(VK_RETURN)) {
        Shell_PumpMessages();
        Sleep(1);
    }
}

// The played-sample estimate from the play cursor. Read often, a wrap shows as the cursor moving back by more
// than half the buffer. A read more than half a buffer's time after the last one (the game was held up) may have
// missed whole buffers: the clock tells how many, provided the cursor moved at all (a stalled device does not).
int64_t PlayedSamples()
{
    const int32_t position = SND_GetPosition(&P.sound);
    const uint32_t now = timeGetTime();
    const int64_t size = P.bufferSamples;
    const int64_t elapsed = int64_t(now - P.lastPositionTime) * int64_t(P.sound.rate) / 1000;
    if (elapsed > size / 2 && position != P.lastPosition) {
        int64_t moved = int64_t(position) - P.lastPosition;
        if (moved < 0) {
            moved += size;
        }
        // Rounds to the nearest whole number of missed buffers. With size 6000, the cursor going
        // from 1000 to 2000 and 13000 samples elapsed, moved is 1000, buffers is 15000 / 6000 = 2,
        // and wraps rises by 14000 / 6000 = 2.
        const int64_t buffers = std::max<int64_t>(0, (elapsed - moved + size / 2) / size);
        P.wraps += (P.lastPosition + moved + buffers * size) / size;
    } else if (P.lastPosition - position > size / 2) {
        // With size 6000, a cursor going from 5900 to 100 has moved back by 5800, more than 3000,
        // and counts as one wrap.
        ++P.wraps;
    }
    P.lastPosition = position;
    P.lastPositionTime = now;
    // The lead-in is added because P.queued starts at the lead-in's length too. The two cancel in
    // Synchronise, which leaves the samples really played against the frames shown.
    return P.wraps * size + position + int64_t(P.movie->info.LeadIn()) * P.samplesPerFrame;
}

uint32_t FrameTimeMs(int32_t frame)
{
    // Frame 30 at 15 fps gives 2000 ms. QvvReadHeaders refuses an fps of 0 or less, so the
    // division holds.
    return uint32_t(int64_t(frame) * 1000 / P.movie->info.header.fps);
}

MOV_t* TryOpen(const std::string& path)
{
    std::string host;
    if (!Kernel_TranslatePath(path.c_str(), false, &host)) {
        return nullptr;
    }
    int32_t code = kMovOpenFailed;
    MOV_t* movie = MOV_Open(host.c_str(), &code);
    if (!movie && code == kMovOpenFailed) {
        // There but too short to hold its headers: say so, where a missing file is passed over quietly.
        std::error_code ec;
        if (std::filesystem::is_regular_file(host, ec)) {
            ErrorOutput_Printf("movie %s is cut short in its header or cannot be read: skipped\n", path.c_str());
        }
    } else if (!movie) {
        ErrorOutput_Printf("movie %s refused (%s)\n", path.c_str(),
                           code == kMovNotAMovie    ? "not a movie"
                           : code == kMovBadVersion ? "unknown version"
                                                    : "sizes beyond the limits");
    }
    return movie;
}

// The data directory, the second one's "movies" folder, then that folder on every other CD-ROM drive; a drive
// that has the movie becomes the second directory's drive.
MOV_t* FindMovie(const char* name)
{
    char file[kMovieNameSize + 8];
    Movie_FileName(name, file, int(sizeof file));
    if (MOV_t* movie = TryOpen(std::string(gCdDataDir1) + file)) {
        return movie;
    }
    if (MOV_t* movie = TryOpen(std::string(gCdDataDir2) + "movies\\" + file)) {
        return movie;
    }
    for (const char* letter = gShellState.cdDrives; *letter; ++letter) {
        // This drive was just tried through the second directory.
        if (*letter == gCdDataDir2[0]) {
            continue;
        }
        std::string dir = gCdDataDir3;
        // The drive letter is replaced in the first character, so without a third directory there
        // is nothing to build a path from.
        if (dir.empty()) {
            break;
        }
        dir[0] = *letter;
        if (MOV_t* movie = TryOpen(dir + "movies\\" + file)) {
            gCdDataDir2[0] = *letter;
            return movie;
        }
    }
    return nullptr;
}

// Sets the output format for the back surface; false when nothing can be shown there.
bool SetOutput()
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    if (!gDD.back || gDD.back->GetSurfaceDesc(&desc) != DD_OK || desc.ddpfPixelFormat.dwRGBBitCount != 16) {
        return false;
    }
    const int32_t layout = Movie_LayoutOfMasks(desc.ddpfPixelFormat.dwRBitMask, desc.ddpfPixelFormat.dwGBitMask,
                                               desc.ddpfPixelFormat.dwBBitMask);
    if (layout == 0) {
        return false;
    }
    P.copyModeFastest = gShellState.copyMode == 1;
    const int32_t flags = Movie_OutputFlags(P.copyModeFastest, gMoviePictureQuality);
    // In the fastest copy mode the doubled pitch makes the decoder write every second screen line:
    // a pitch of 1280 becomes 2560. The lines between are blacked by ClearOddLines.
    const int32_t pitch = P.copyModeFastest ? 2 * int32_t(desc.lPitch) : int32_t(desc.lPitch);
    // The decoder writes whole macroblocks without clipping: the scaled picture must fit the surface.
    const QvvInfo& info = P.movie->info;
    // Each 16-pixel macroblock covers 32 pixels and 32 lines on screen. A picture 310 x 240 has 20
    // x 15 macroblocks and so needs 640 x 480, although 310 doubled is only 620.
    const int64_t width = int64_t(info.MacroblocksWide()) * 32;
    const int64_t lines = int64_t(info.MacroblocksHigh()) * 32;
    if (info.HasVideo() && (width > int64_t(desc.dwWidth) || lines > int64_t(desc.dwHeight))) {
        return false;
    }
    MOV_SetOutputFormat(pitch, layout, flags);
    return true;
}

// A picture smaller than the screen is shown on black, not over what the screen held before.
void ClearScreenAroundSmallPicture()
{
    const QvvInfo& info = P.movie->info;
    if (info.MacroblocksWide() * 32 >= kScreenWidth && info.MacroblocksHigh() * 32 >= kScreenLines) {
        return;
    }
    // Both surfaces are cleared, as either may come to the screen once flipping starts.
    for (LPDIRECTDRAWSURFACE surface : {gDD.back, gDD.primary}) {
        DDSURFACEDESC desc;
        if (uint8_t* pixels = LockSurface(surface, desc)) {
            for (int y = 0; y < Lines(desc); ++y) {
                std::memset(pixels + ptrdiff_t(y) * desc.lPitch, 0, size_t(RowBytes(desc)));
            }
            surface->Unlock(nullptr);
        }
    }
}

void DrawFrame(int32_t limit)
{
    DDSURFACEDESC desc;
    uint8_t* pixels = LockSurface(gDD.back, desc);
    if (!pixels) {
        MOV_SkipFrame(P.movie);
        return;
    }
    if (P.copyModeFastest && P.frame < limit) {
        ClearOddLines(pixels, desc);
    }
    MOV_DecodeFrame(P.movie, pixels);
    gDD.back->Unlock(nullptr);
}

// Writes one frame of sound at the write position. It runs for skipped pictures too, and puts
// silence where a record has no sound, so that the sound buffer keeps step with the frame count.
void StreamSound()
{
    const uint8_t* data = MOV_NextAudio(P.movie);
    const int result = data ? SND_Reload(&P.sound, P.writePosition, data, P.samplesPerFrame)
                            : SND_Silence(&P.sound, P.writePosition, P.samplesPerFrame);
    if (result != 0) {
        SoundOff();
    }
    P.writePosition += P.samplesPerFrame;
    // The buffer is a whole number of frames long, so a write never crosses its end: with room for
    // 14 frames, the 14th write brings the position exactly back to 0.
    if (P.writePosition >= P.bufferSamples) {
        P.writePosition = 0;
    }
}

// Waits until the picture may show the next frame; behind tells whether the picture lags the sound.
void Synchronise(bool& behind)
{
    const int64_t spf = P.samplesPerFrame;
    if (P.soundOn) {
        // One more frame is due on each pass, whether its picture was drawn or skipped.
        P.queued += spf;
        P.played = PlayedSamples();
        // With 1470 samples a frame and 14700 queued, the picture is behind once more than 19110
        // have been played. In that case the loop below does not run, so a late picture never
        // waits.
        behind = P.queued + kBehindFrames * spf < P.played;
        const uint32_t giveUp = FrameTimeMs(P.frame) + kGiveUpMs;
        while (P.played <= P.queued) {
            // A cursor that stands still would hold the loop forever. When the clock is 2000 ms
            // past the frame's time, for example 4000 ms for frame 30 at 15 fps, the sound is
            // given up and later frames go by the clock.
            if (timeGetTime() - P.startTime > giveUp) {
                SoundOff();
                break;
            }
            Sleep(1);
            P.played = PlayedSamples();
        }
        return;
    }
    // Without sound nothing is skipped: a slow machine shows each picture late instead.
    behind = false;
    while (timeGetTime() - P.startTime <= FrameTimeMs(P.frame)) {
        Sleep(1);
    }
}

bool EndAfterFailedStart()
{
    Movie_FlipToGdi();
    FreeSound();
    CloseMovie();
    // True because the file was found; false would make MovieObject::Update go on to the disc
    // prompt.
    return true;
}

} // namespace

void Movie_SetPictureQuality(int32_t on)
{
    gMoviePictureQuality = on;
}

bool Movie_StopSound()
{
    if (!P.soundOn || !P.sound.buffer) {
        return false;
    }
    // soundOn stays set, unlike in SoundOff, so that Movie_RestartSound can take up the same
    // buffer again.
    P.sound.buffer->Stop();
    return true;
}

void Movie_RestartSound()
{
    if (P.soundOn && P.sound.buffer) {
        // DirectSound goes on from where Stop left the cursor, so the played-sample count stays
        // valid. The buffer must loop because StreamSound refills it as a ring.
        P.sound.buffer->Play(0, 0, DSBPLAY_LOOPING);
    }
}

int32_t Movie_LayoutOfMasks(uint32_t red, uint32_t green, uint32_t blue)
{
    struct Layout
    {
        uint32_t red, green, blue;
        int32_t layout;
    };
    // Layouts 1 and 3 give green five bits, 2 and 4 give it six; 3 and 4 have red in the low bits.
    // For other masks the result is 0, and SetOutput then refuses the surface.
    static constexpr Layout kLayouts[] = {
        {0x7C00, 0x03E0, 0x001F, 1},
        {0xF800, 0x07E0, 0x001F, 2},
        {0x001F, 0x03E0, 0x7C00, 3},
        {0x001F, 0x07E0, 0xF800, 4},
    };
    for (const Layout& l : kLayouts) {
        if (l.red == red && l.green == green && l.blue == blue) {
            return l.layout;
        }
    }
    return 0;
}

int32_t Movie_OutputFlags(bool copyModeFastest, int32_t pictureQuality)
{
    if (copyModeFastest) {
        return kMovOutWide | kMovOutDither2;
    }
    return kMovOut2x2 | (pictureQuality ? kMovOutDither4 : kMovOutDither2);
}

// Cuts the name at the first upper-case ".STR" and puts ".qvv" there, so "INTRO.STR;1" becomes
// "INTRO.qvv". A name without it passes unchanged, and a result too long for out is cut short.
void Movie_FileName(const char* name, char* out, int outSize)
{
    std::string file = name;
    const size_t stream = file.find(".STR");
    if (stream != std::string::npos) {
        file = file.substr(0, stream) + ".qvv";
    }
    std::snprintf(out, size_t(outSize), "%s", file.c_str());
}

bool Movie_Play(const char* name)
{
    // Game code never throws; the guard keeps whatever a library may throw from leaving the movie open.
    try {
        return Movie_PlayLoop(name);
    } catch (...) {
        FreeSound();
        CloseMovie();
        return true;
    }
}

bool Movie_StartAudio()
{
    if (!P.movie->info.HasAudio()) {
        return true;
    }
    P.writePosition = 0;
    // P.frame counts the lead-in records as well, so the first picture's number follows the last
    // of them. The records are read even when the sound is off, because they come before the first
    // frame record in the file.
    while (P.frame < P.movie->info.LeadIn()) {
        if (!MOV_NextFrame(P.movie)) {
            return false;
        }
        const uint8_t* data = MOV_NextAudio(P.movie);
        if (P.soundOn) {
            const int result = data ? SND_Reload(&P.sound, P.writePosition, data, P.samplesPerFrame)
                                    : SND_Silence(&P.sound, P.writePosition, P.samplesPerFrame);
            if (result != 0) {
                SoundOff();
            }
        }
        P.writePosition += P.samplesPerFrame;
        ++P.frame;
    }
    // The samples queued before play starts are the head start of the sound over the cursor;
    // Synchronise counts on from here.
    P.queued = P.writePosition;
    // SND_PlayEx gives non-zero on failure; the movie then plays on without sound.
    if (P.soundOn && SND_PlayEx(&P.sound, kSoundVolume, kSoundVolume, 1.0f, nullptr, kSndPlayLoop, kSoundPriority)) {
        SoundOff();
    }
    P.wraps = 0;
    P.lastPosition = 0;
    P.lastPositionTime = timeGetTime();
    return true;
}

bool Movie_PlayLoop(const char* name)
{
    if (!name || !*name) {
        return true;
    }
    P = MoviePlayerState{};
    P.movie = FindMovie(name);
    if (!P.movie) {
        return false;
    }
    WaitForKeysReleased();

    const QvvInfo& info = P.movie->info;
    if (info.HasAudio()) {
        P.samplesPerFrame = uint32_t(info.audio.samplesPerFrame);
        // The lead-in plus six frames of room: a lead-in of 8 with 1470 samples a frame makes
        // 20580 samples. The lead-in therefore never wraps while Movie_StartAudio writes it.
        P.bufferSamples = uint32_t(info.LeadIn() + 6) * P.samplesPerFrame;
        const uint32_t flags = kSndRestartInPlace | kSndStreaming | ((info.audio.flags & kQvvStereo) ? kSndStereo : 0);
        // A failure here is not an error for the movie: soundOn stays false and the clock sets the
        // pace.
        P.soundMade = SND_New(&P.sound, P.bufferSamples, uint32_t(info.audio.sampleRate),
                              (info.audio.flags & kQvv16Bit) ? 16 : 8, flags) == 0;
        P.soundOn = P.soundMade;
    }
    // Needs P.movie for the picture's size, and must come before the first decode, which writes at
    // this pitch and layout without clipping.
    if (!SetOutput()) {
        FreeSound();
        CloseMovie();
        return true;
    }

    P.frame = 0;
    // The first MOV_ReadFrame only starts a record; the second makes it current and starts the one
    // after, so the loop begins with a picture to decode.
    if (!Movie_StartAudio() || !MOV_ReadFrame(P.movie) || !MOV_ReadFrame(P.movie)) {
        return EndAfterFailedStart();
    }
    ClearScreenAroundSmallPicture();
    // Taken after the lead-in and the first reads, so that loading time does not count as playing
    // time.
    P.startTime = timeGetTime();
    bool behind = false;
    const int32_t limit = P.frame + 2;

    while (true) {
        ++P.frame;
        if (behind && P.frame >= limit) {
            MOV_SkipFrame(P.movie);
        } else {
            DrawFrame(limit);
        }
        if (P.soundOn) {
            StreamSound();
        }
        // Both keys are asked for on each pass, also while they are ignored. The frame number
        // includes the lead-in: with a lead-in of 8, pictures 9 to 15 ignore the keys, which is
        // seven pictures.
        const bool esc = KEY_WasPressed(VK_ESCAPE);
        const bool enter = KEY_WasPressed(VK_RETURN);
        if (P.frame > kKeysIgnoredFrames && (esc || enter)) {
            FreeSound();
            Movie_ShowLastFrame();
            DDFlip();
            Movie_FlipToGdi();
            WaitForKeysReleased();
            CloseMovie();
            return true;
        }
        // After a skip the back buffer holds no new picture, and a flip would bring an older one
        // to the screen.
        if (!behind) {
            DDFlip();
        }
        // The result is kept until after Synchronise, so that the last picture stays up for its
        // full time before the movie closes.
        const bool more = MOV_ReadFrame(P.movie);
        Synchronise(behind);
        Shell_PumpMessages();
        VSync(0);
        if (!more) {
            Movie_ShowLastFrame();
            Movie_FlipToGdi();
            FreeSound();
            CloseMovie();
            return true;
        }
    }
}

void Movie_ShowLastFrame()
{
    DDSURFACEDESC desc;
    uint8_t* front = LockSurface(gDD.primary, desc);
    if (!front) {
        return;
    }
    uint16_t* vram = _psxemu_videomem.memory;
    const int rowBytes = RowBytes(desc);
    for (int line = 0; line < Lines(desc) / 2; ++line) {
        uint8_t* even = front + ptrdiff_t(2 * line) * desc.lPitch;
        if (vram) {
            std::memcpy(vram + size_t(line) * kVramRowPixels, even, size_t(rowBytes));
        }
        if (P.copyModeFastest) {
            std::memset(even + desc.lPitch, 0, size_t(rowBytes));
        }
    }
    gDD.primary->Unlock(nullptr);
    if (P.copyModeFastest && (front = LockSurface(gDD.primary, desc)) != nullptr) {
        ClearOddLines(front, desc);
        gDD.primary->Unlock(nullptr);
    }
}

void Movie_FlipToGdi()
{
    // Both buffers end with the picture on screen, so that whichever the desktop gets shows the last frame. In a
    // flipping chain that picture is the front buffer's (the back one holds the frame before it); a window's
    // back buffer holds the picture its flip copied out.
    const bool chain = gDD.fullScreen && gDD.buffers >= 2;
    LPDIRECTDRAWSURFACE from = chain ? gDD.primary : gDD.back;
    LPDIRECTDRAWSURFACE to = chain ? gDD.back : gDD.primary;
    DDSURFACEDESC fromDesc;
    if (uint8_t* source = LockSurface(from, fromDesc)) {
        DDSURFACEDESC toDesc;
        // The target is locked only when it is another surface than the source; otherwise there is
        // nothing to copy.
        if (uint8_t* target = from != to ? LockSurface(to, toDesc) : nullptr) {
            const int lines = std::min(Lines(fromDesc), Lines(toDesc));
            const int bytes = std::min(RowBytes(fromDesc), RowBytes(toDesc));
            for (int y = 0; y < lines; ++y) {
                std::memcpy(target + ptrdiff_t(y) * toDesc.lPitch, source + ptrdiff_t(y) * fromDesc.lPitch,
                            size_t(bytes));
            }
            to->Unlock(nullptr);
        }
        from->Unlock(nullptr);
    }
    DDFlip();
    if (gDD.dd) {
        // Comes after the copy, so the surface that GDI draws on already holds the last picture
        // when it is brought to the front.
        gDD.dd->FlipToGDISurface();
    }
}
