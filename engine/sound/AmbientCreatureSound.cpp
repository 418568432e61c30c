// Off-screen creature sound: the kind table of rows and volumes.
#include "engine/sound/AmbientCreatureSound.h"

#include "engine/sound/AmbientSounds.h"
#include "engine/sound/Sound.h"

namespace {

// Looks up a creature kind's row and two volumes, plays that row in stereo on construction and
// stops it in the destructor, so the object's lifetime bounds the sound.
struct KindRow
{
    int16_t row;
    int16_t loud;
    int16_t quiet;
};

constexpr KindRow kKinds[kAmbientSlotCount] = {
    {SeqId::Sleeping, 55, 15},
    {SeqId::Patrol, 45, 15},
    {SeqId::OnChain, 65, 15},
    {SeqId::BrakSleep, 50, 15},
    {SeqId::Zubbles, 50, 15},
    {SeqId::SkellionPant, 35, 10},
    {-1, 0, 0},
    {-1, 0, 0},
};

} // namespace

AmbientCreatureSound::AmbientCreatureSound(int16_t kind, int16_t side)
{
    if (kind < 0 || kind >= kAmbientSlotCount || kKinds[kind].row < 0) {
        return;
    }
    const KindRow& k = kKinds[kind];
    row = k.row;
    // Only the far ear gets the quiet volume: kind 0 on side 3 plays left 55, right 15. Sides
    // other than 3 and 4 are loud on both.
    const int16_t left = side == 4 ? k.quiet : k.loud;
    const int16_t right = side == 3 ? k.quiet : k.loud;
    Sound_PlaySequenceStereo(row, 0, left, right);
}

AmbientCreatureSound::~AmbientCreatureSound()
{
    if (row >= 0) {
        Sound_StopSequence(row);
    }
}
