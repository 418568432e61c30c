// The items' world with the art of the bombs, mines, the orb, the detector and the lightning: frame sets at the
// offsets the classes read, the blasts' art, the light's second colours; the real hero on the floor at y 200.
#pragma once

#include "engine/sound/SoundTables.h"
#include "tests/hero/ItemsFixture.h"

#include <cstring>
#include <vector>

inline constexpr int16_t kExplosivesFloorY = 200;

// A 'Palt' of 16 colours, all of one value.
inline ResourceHandle Explosives_MakePalette(uint32_t id, uint16_t colour)
{
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Palt"), id, 4 + 32);
    if (h) {
        uint8_t* d = ResourceHeap_Data(h);
        std::memset(d, 0, 4 + 32);
        d[0] = 16;
        for (int i = 0; i < 16; ++i) {
            d[4 + 2 * i] = uint8_t(colour);
            d[5 + 2 * i] = uint8_t(colour >> 8);
        }
    }
    return h;
}

class ExplosivesTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        // Bodies and lights: the land mine beeps on frame 1 of a 4-frame loop of its body.
        // Bodies loop; the blasts run once.
        const std::vector<std::pair<uint32_t, std::vector<std::pair<uint32_t, int>>>> art = {
            {1005, {{836, 1}, {848, 2}}},
            {1011, {{544, 1}, {556, 1}}},
            {1036, {{784, 4}}},
            {1040, {{400, 1}}},
            {1037, {{8048, 1}, {8120, 3}, {8192, 1}}},
            {3006, {{17548, 8}}},
            {2006, {{2228, 12}}},
            {355, {{276, 1}, {288, 2}}},
            {6001, {{23280, 1}}},
            {6002, {{1736, 1}}},
            {300, {{51588, 10}}},
            {301, {{51156, 14}}},
            {372, {{14108, 12}}},
            {349, {{9912, 4}}},
            {314, {{1400, 4}}},
            {6005, {{1252, 1}}},
        };
        for (const auto& [id, sets] : art) {
            const bool blast = id == 300 || id == 301 || id == 372 || id == 349;
            std::vector<uint32_t> looping;
            for (const auto& set : sets) {
                if (!blast) {
                    looping.push_back(set.first);
                }
            }
            ASSERT_NE(Mech_MakeAnim(id, sets, looping), nullptr) << id;
        }
        ASSERT_NE(Explosives_MakePalette(1005, 0x1234), nullptr);
        ASSERT_NE(Explosives_MakePalette(1006, 0x7C00), nullptr);
        gMapManager.areaId = 94;
    }
    // Key-ons of a sound effect, and their frames.
    int Played(int16_t id) const { return sounds.CountNotes(kSoundEffectTable[id].program, kSoundEffectTable[id].note); }
    std::vector<int32_t> PlayedAt(int16_t id) const
    {
        return sounds.FramesOfNote(kSoundEffectTable[id].program, kSoundEffectTable[id].note);
    }
    // Live objects of a type.
    static size_t LiveCount(ObjectType type)
    {
        size_t n = 0;
        for (GameObject* o : Harness_ObjectsOfType(type)) {
            n += !o->Has(ObjectFlag::Dead);
        }
        return n;
    }
    // Steps until the object is gone (at most limit frames); the frames it took.
    static int UntilGone(int32_t id, int limit)
    {
        int frames = 0;
        while (frames < limit && gObjectIds->Find(id)) {
            Harness_StepFrames(1);
            ++frames;
        }
        return frames;
    }
};
