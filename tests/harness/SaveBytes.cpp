// Golden bytes of quick-save records.
#include "tests/harness/SaveBytes.h"

#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

// Writes two lower-case digits a byte. SaveBytes_Expect compares text, so golden strings need
// lower case as well.
std::string SaveBytes_Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

std::vector<uint8_t> SaveBytes_FromHex(const std::string& golden)
{
    std::string digits;
    for (char c : golden) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    std::vector<uint8_t> out;
    // Takes whole pairs only, so an odd last digit is dropped: "0a1" gives the single byte 0x0a. A
    // pair that does not start with a hex digit makes stoul throw.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

void SaveBytes_Expect(const char* what, const std::vector<uint8_t>& bytes, const std::string& golden)
{
    std::string want;
    for (char c : golden) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            want += c;
        }
    }
    const std::string got = SaveBytes_Hex(bytes);
    // With the variable set, a mismatch also prints the new bytes as quoted lines of 64 digits, 32
    // bytes each, ready to paste. The checks below still fail.
    if (std::getenv("KIV_UPDATE_GOLDEN") && got != want) {
        std::string lines;
        for (size_t i = 0; i < got.size(); i += 64) {
            lines += "        \"" + got.substr(i, 64) + "\"\n";
        }
        std::printf("%s: the bytes written\n%s", what, lines.c_str());
    }
    // Must come before the loop, which reads both strings at the same offsets.
    ASSERT_EQ(got.size(), want.size()) << what << ": record size";
    std::string moved;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (got.compare(2 * i, 2, want, 2 * i, 2) != 0) {
            // Golden "0a0b" against written "0a0c" is listed as " 1:0b->0c".
            moved.append(" ").append(std::to_string(i)).append(":").append(want, 2 * i, 2).append("->");
            moved.append(got, 2 * i, 2);
        }
    }
    EXPECT_TRUE(moved.empty()) << what << ": bytes that differ (offset:golden->written)" << moved;
}

// Gives the fields distinct values that shift with the seed, so a field saved in the wrong place
// or width shows up in the bytes. Changing a value here changes the golden records made from it.
void SaveBytes_StampCreature(Creature& c, int seed)
{
    const int32_t s = seed * 0x10;
    c.x = 0x01234567 + s;
    c.y = 0x00765432 + s;
    c.vx = -0x00012345 - s;
    c.vy = 0x00023456 + s;
    c.path = int16_t(3 + seed);
    c.level = int16_t(5 + seed);
    c.scale = 0x8000 + s;
    c.red = int16_t(11 + seed);
    c.green = int16_t(22 + seed);
    c.blue = int16_t(33 + seed);
    // Bit 0 of the seed sets the flip; bit 1 hides the animation and sets Drawable. Seed 0 is
    // unflipped, visible and not drawable; seed 3 is the reverse on all three.
    c.anim.flags = uint16_t(seed & 1 ? c.anim.flags | AnimFlag::FlipX : c.anim.flags & ~AnimFlag::FlipX);
    c.anim.flags = uint16_t(seed & 2 ? c.anim.flags & ~AnimFlag::Visible : c.anim.flags | AnimFlag::Visible);
    c.flags = uint16_t(seed & 2 ? c.flags | ObjectFlag::Drawable : c.flags & ~ObjectFlag::Drawable);
    c.currentMotion = int16_t(2 + seed);
    c.anim.frameIndex = int16_t(1 + seed);
    c.anim.delayCount = uint16_t(4 + seed);
    c.health = 0x0000C000 - s;
    c.nextMotion = int16_t(3 + seed);
    // Negative, and not a whole number: a shift and a division give different heights.
    c.lastFloorY = -0x00123456 - s;
    c.floorLine = nullptr;
    c.savedLineType = int16_t(7 + seed);
    c.brain = int16_t(1 + seed);
    c.brainIndex = int16_t(1 + seed);
    c.brainSubState = int16_t(6 + seed);
    c.brainTimer = 0x00004321 + s;
}

void SaveBytes_ExpectReloads(const char* species, ObjectType type, int32_t size,
                             const std::vector<SaveBytesCase>& cases,
                             const std::function<int32_t(const uint8_t*, size_t)>& restore,
                             const std::vector<size_t>& setAnew)
{
    for (const SaveBytesCase& k : cases) {
        const std::string what = std::string(species) + " seed " + std::to_string(k.seed) + " restored";
        SCOPED_TRACE(what);
        // Clears the world so that the restored creature is the only object of its type, which the
        // count below relies on.
        Engine_DeleteAllObjects();
        const std::vector<uint8_t> saved = SaveBytes_FromHex(k.golden);
        ASSERT_EQ(restore(saved.data(), saved.size()), size);
        const std::vector<GameObject*> made = Harness_ObjectsOfType(type);
        ASSERT_EQ(made.size(), 1u);
        // The filler makes a byte that WriteSaveRecord leaves untouched appear as a5 instead of
        // passing as a zero.
        std::vector<uint8_t> again(size_t(size), 0xA5);
        ASSERT_EQ(made[0]->WriteSaveRecord(again.data()), size);
        for (size_t at : setAnew) {
            // Offsets in setAnew take the golden value and so drop out of the comparison; each
            // must lie inside the record.
            again[at] = saved[at];
        }
        SaveBytes_Expect(what.c_str(), again, k.golden);
    }
    Engine_DeleteAllObjects();
}
