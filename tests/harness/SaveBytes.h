// Golden bytes of quick-save records: a creature put in a fixed state writes exactly these bytes, so a field
// moved, resized or dropped from a record's layout fails by its offset. Saves written by earlier builds must
// still load, so the bytes never change; KIV_UPDATE_GOLDEN=1 prints the bytes a new record type starts with.
#pragma once

#include "engine/core/Creature.h"
#include "engine/core/ObjectType.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bytes as hex, two digits a byte, no spaces.
std::string SaveBytes_Hex(const std::vector<uint8_t>& bytes);

// The bytes the golden hex names (white space in it is ignored).
std::vector<uint8_t> SaveBytes_FromHex(const std::string& golden);

// Compares with the golden hex (white space in it is ignored) and names every byte that differs, by offset.
void SaveBytes_Expect(const char* what, const std::vector<uint8_t>& bytes, const std::string& golden);

// Gives the fields every creature's record starts with values all different from each other and from their
// defaults (negative floor height, odd flags), varied by seed, with no floor line; leaves links alone.
void SaveBytes_StampCreature(Creature& c, int seed);

// One fixed state: the seed of the stamps, and the bytes that state writes.
struct SaveBytesCase
{
    int seed;
    const char* golden;
};

// Every case: the creature stamped with its seed (the shared fields, an original id, then the species' own through
// stamp(creature, seed, link)), written over a patterned buffer, compared byte for byte. Odd seeds give link the
// creature's own id, so that the record's links write an original id; even ones -1.
template <class C, class Stamp>
void SaveBytes_ExpectCases(const char* species, C* c, int32_t size, const std::vector<SaveBytesCase>& cases,
                           Stamp stamp)
{
    for (const SaveBytesCase& k : cases) {
        const std::string what = std::string(species) + " seed " + std::to_string(k.seed);
        SCOPED_TRACE(what);
        SaveBytes_StampCreature(*c, k.seed);
        c->originalId = 0x0BAD0000 + k.seed;
        stamp(*c, k.seed, k.seed & 1 ? c->id : -1);
        std::vector<uint8_t> b(size_t(size), 0xA5);
        ASSERT_EQ(c->WriteSaveRecord(b.data()), size);
        SaveBytes_Expect(what.c_str(), b, k.golden);
    }
}

// Every case's golden bytes restored, as a save of an earlier build is, into the one object of the type they make,
// which writes the same bytes again over a patterned buffer, but for the bytes at the offsets a restore sets anew;
// what each case made is deleted before the next.
void SaveBytes_ExpectReloads(const char* species, ObjectType type, int32_t size,
                             const std::vector<SaveBytesCase>& cases,
                             const std::function<int32_t(const uint8_t*, size_t)>& restore,
                             const std::vector<size_t>& setAnew = {});
