// Fuzz target for the game's sound loading: bytes 0-1 and 2-3 are the sizes of the bank header and body that
// follow; the rest is the sequence bundle. They are stored as the mines level's "MINES.VH", "MINES.VB" and
// "MISEQ.BSQ", loaded as a level change loads them (over a small "sounds.dat"), played as effects and sequences
// on the clock, and freed; the heap stays whole.
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBSND.h"
#include "engine/core/GameObject.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/Sound.h"
#include "fuzz/DiscFuzz.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SoundWriter.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& dir = DiscFuzz_Dir("sound");
    static const bool ready = [&dir] {
        // "sounds.dat" is opened by bare name.
        std::filesystem::current_path(dir);
        ObjectIds_StaticInit();
        gObjectList = new PtrArray(16);
        return Arena_Init() && DataKit_WriteFile(dir / "sounds.dat", SoundFuzz_SoundsDat());
    }();
    if (!ready || size < 4 || size > (1u << 20)) {
        return 0;
    }
    ByteReader in(data, size);
    const uint16_t headerWord = in.U16(), bodyWord = in.U16();
    const size_t headerSize = std::min<size_t>(headerWord, in.Remaining());
    const size_t bodySize = std::min<size_t>(bodyWord, in.Remaining() - headerSize);
    const uint8_t* at = in.Here();
    LvlArchiveWriter w;
    w.Add("MINES.VH", std::vector<uint8_t>(at, at + headerSize));
    w.Add("MINES.VB", std::vector<uint8_t>(at + headerSize, at + headerSize + bodySize));
    w.Add("MISEQ.BSQ", std::vector<uint8_t>(at + headerSize + bodySize, data + size));
    if (!w.WriteFile(dir / "mi.lvl")) {
        std::abort();
    }
    HeadlessHost* host = DiscFuzz_Host(0);
    SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(0x1000)));
    ResourceHeap_Init();
    if (!gLvlArchive.Open("\\MI.LVL;1")) {
        std::abort();
    }
    Sound_Init();
    Sound_LoadLevelSounds(1);
    for (int16_t row = 0; row < 24; ++row) {
        Sound_PlaySequence(row, 1, row & 1);
    }
    for (int16_t id = 0; id < kSoundEffectCount; id += 5) {
        Sfx_Play(id, 100, 0x10000);
    }
    for (int step = 0; step < 30; ++step) {
        host->Advance(20);
        Sound_ServiceSequences();
    }
    Sound_StopAll();
    Sound_ResumeAll();
    Sound_StopAllSequences();
    Sound_CloseFinishedSequences();
    Sound_Shutdown();
    while (gObjectList->count > 0) {
        auto* o = static_cast<GameObject*>(gObjectList->items[gObjectList->count - 1]);
        gObjectList->Remove(o);
        if (o) {
            o->Destroy(1);
        }
    }
    gLvlArchive.Close();
    CdCloseImage();
    host->ClearAudioCapture();
    if (!ResourceHeap_CheckIntegrity().empty()) {
        std::abort();
    }
    return 0;
}
