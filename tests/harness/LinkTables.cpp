/*
 * Each global table of function pointers is described by its address, its size and a list of named
 * byte offsets, so its slots can be tested, compared and put back without knowing its type. The
 * descriptions are built once, on first use; the queries then walk them and read the live tables
 * through the stored addresses. A snapshot carries no names and is matched to the tables by
 * position alone, which works because the list keeps its order for the life of the process.
 */
#include "tests/harness/LinkTables.h"

#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/grel/Grel.h"
#include "creatures/skellion/SkellionLinks.h"
#include "creatures/tessuk/TessukLinks.h"
#include "creatures/welcomer/Welcomer.h"
#include "effects/CameraTransition.h"
#include "engine/services/FrontEndServices.h"
#include "engine/services/HeroServices.h"
#include "engine/services/MechanismServices.h"
#include "hero/KivLinks.h"
#include "mechanisms/MechanismLinks.h"

#include <cstring>

namespace {

using AnyFunction = void (*)();

// The field's spelling becomes the slot's reported name, so renaming a field in the struct changes
// what tests see. Type must be the struct of the table the slot is listed under, since the offset
// is later added to that table's address.
#define KIV_SLOT(Type, field) LinkSlot{#field, offsetof(Type, field)}

// A table's slots must cover it whole: a slot added to the struct and not named here fails to compile.
template <class T> LinkTable Table(const char* name, T* table, std::vector<LinkSlot> slots)
{
    // The size is taken while the type is still known; after this the address is a plain void
    // pointer, and snapshot and restore copy exactly this many bytes.
    return LinkTable{name, table, sizeof(T), std::move(slots)};
}

// The count is written by hand and checked against the struct's size. Adding a slot therefore
// means raising the count here and also adding its KIV_SLOT entry in MakeTables.
#define KIV_COVERS(Type, count) static_assert(sizeof(Type) == (count) * sizeof(AnyFunction), #Type " has unnamed slots")

// With 8-byte pointers, 33 slots make 264 bytes; one more pointer in the struct makes 272, and the
// build stops with a message that names KivLinks.
KIV_COVERS(KivLinks, 33);
KIV_COVERS(MechanismServices, 8);
KIV_COVERS(FrontEndServices, 10);
KIV_COVERS(HeroServices, 2);
KIV_COVERS(MechanismLinks, 5);
KIV_COVERS(GrelLinks, 4);
KIV_COVERS(SkellionLinks, 4);
KIV_COVERS(TessukLinks, 8);
KIV_COVERS(WelcomerLinks, 3);
KIV_COVERS(CrawlingGrelLinks, 1);

// Stores the addresses of the globals, not their contents, so it does not matter whether the
// tables have been filled when this runs. The order of the pushes is the index by which snapshots
// are matched.
std::vector<LinkTable> MakeTables()
{
    std::vector<LinkTable> t;
    t.push_back(Table("gMechanismServices", &gMechanismServices,
                      {KIV_SLOT(MechanismServices, makeCameraTransition), KIV_SLOT(MechanismServices, makeMovieTransition),
                       KIV_SLOT(MechanismServices, makeForegroundOverlay), KIV_SLOT(MechanismServices, makeEffectAnimation),
                       KIV_SLOT(MechanismServices, spawnFlash), KIV_SLOT(MechanismServices, applyShadowZones),
                       KIV_SLOT(MechanismServices, portalFields), KIV_SLOT(MechanismServices, portalOpenEdges)}));
    t.push_back(Table("gFrontEndServices", &gFrontEndServices,
                      {KIV_SLOT(FrontEndServices, locateMovieFiles), KIV_SLOT(FrontEndServices, makeDevOverlay),
                       KIV_SLOT(FrontEndServices, clearDevOverlayWatches), KIV_SLOT(FrontEndServices, makeCheatWatcher),
                       KIV_SLOT(FrontEndServices, registerCallback), KIV_SLOT(FrontEndServices, selectMovieFileBackEnd),
                       KIV_SLOT(FrontEndServices, setMovieFileFunctions),
                       KIV_SLOT(FrontEndServices, setMoviePictureQuality), KIV_SLOT(FrontEndServices, stopMovieSound),
                       KIV_SLOT(FrontEndServices, restartMovieSound)}));
    t.push_back(Table("gHeroServices", &gHeroServices, {KIV_SLOT(HeroServices, portalId), KIV_SLOT(HeroServices, arrivalId)}));
    t.push_back(Table(
        "gKivLinks", &gKivLinks,
        {KIV_SLOT(KivLinks, expandingRing),       KIV_SLOT(KivLinks, sparkSpray),       KIV_SLOT(KivLinks, fartCloud),
         KIV_SLOT(KivLinks, createThrown),        KIV_SLOT(KivLinks, consumeThrowable), KIV_SLOT(KivLinks, removeCarried), KIV_SLOT(KivLinks, addCarried),
         KIV_SLOT(KivLinks, numeralShown),        KIV_SLOT(KivLinks, floatingNumeral),
         KIV_SLOT(KivLinks, makeInvisibilityFader), KIV_SLOT(KivLinks, fadeBack),
         KIV_SLOT(KivLinks, releasePullRing),     KIV_SLOT(KivLinks, workWheel),        KIV_SLOT(KivLinks, useGrenadeMachine),
         KIV_SLOT(KivLinks, freeVantaxisAnims),   KIV_SLOT(KivLinks, throwThrowable),   KIV_SLOT(KivLinks, throwableCountOf),
         KIV_SLOT(KivLinks, shortenFuse),         KIV_SLOT(KivLinks, pullRing),         KIV_SLOT(KivLinks, pullRingFree),
         KIV_SLOT(KivLinks, startWorkWheel),      KIV_SLOT(KivLinks, grenadeMachineReady), KIV_SLOT(KivLinks, brewCount),
         KIV_SLOT(KivLinks, liftSetVelocity),     KIV_SLOT(KivLinks, liftAtStop),       KIV_SLOT(KivLinks, mineCarOnFloor),
         KIV_SLOT(KivLinks, bulletFields),        KIV_SLOT(KivLinks, gibs),             KIV_SLOT(KivLinks, disperseSwarm),
         KIV_SLOT(KivLinks, restoreFaderNow),     KIV_SLOT(KivLinks, createVantaxis),   KIV_SLOT(KivLinks, explosion),
         KIV_SLOT(KivLinks, blastDamage)}));
    t.push_back(Table("gMechanismLinks", &gMechanismLinks,
                      {KIV_SLOT(MechanismLinks, gibs), KIV_SLOT(MechanismLinks, sparkleSwarm),
                       KIV_SLOT(MechanismLinks, retargetSwarm), KIV_SLOT(MechanismLinks, chantAnswered),
                       KIV_SLOT(MechanismLinks, loadVantaxisAnims)}));
    t.push_back(Table("gGrelLinks", &gGrelLinks,
                      {KIV_SLOT(GrelLinks, makeBullet), KIV_SLOT(GrelLinks, bulletKind), KIV_SLOT(GrelLinks, bulletRange),
                       KIV_SLOT(GrelLinks, gibs)}));
    t.push_back(Table("gSkellionLinks", &gSkellionLinks,
                      {KIV_SLOT(SkellionLinks, spinStrand), KIV_SLOT(SkellionLinks, strandBottom),
                       KIV_SLOT(SkellionLinks, retractStrand), KIV_SLOT(SkellionLinks, climberAt)}));
    t.push_back(Table("gTessukLinks", &gTessukLinks,
                      {KIV_SLOT(TessukLinks, startWheel), KIV_SLOT(TessukLinks, useCharge), KIV_SLOT(TessukLinks, gibs),
                       KIV_SLOT(TessukLinks, particleLoad), KIV_SLOT(TessukLinks, chantPuff),
                       KIV_SLOT(TessukLinks, shimmerBright), KIV_SLOT(TessukLinks, bulletInfo),
                       KIV_SLOT(TessukLinks, torturedAt)}));
    t.push_back(Table("gWelcomerLinks", &gWelcomerLinks,
                      {KIV_SLOT(WelcomerLinks, lightningBolt), KIV_SLOT(WelcomerLinks, beamX),
                       KIV_SLOT(WelcomerLinks, setBeamX)}));
    // A struct with one slot is still listed by field, so it is reported as
    // "gCrawlingGrelLinks.makeFlyingGrel".
    t.push_back(Table("gCrawlingGrelLinks", &gCrawlingGrelLinks, {KIV_SLOT(CrawlingGrelLinks, makeFlyingGrel)}));
    // A single pointer: the maker of a camera transition's movie.
    t.push_back(LinkTable{"gCameraTransitionMovieMaker", &gCameraTransitionMovieMaker,
                          sizeof(gCameraTransitionMovieMaker), {LinkSlot{"", 0}}});
    return t;
}

bool SlotSet(const uint8_t* table, size_t offset)
{
    // The slots have different function types, so the pointer's bytes are copied into a common
    // type and only compared with null. It must not be called through this type.
    AnyFunction f = nullptr;
    std::memcpy(&f, table + offset, sizeof f);
    return f != nullptr;
}

std::string SlotName(const LinkTable& table, const LinkSlot& slot)
{
    // A slot with an empty name stands for the whole table and is reported by the table's name
    // alone, without a dot.
    return *slot.name ? std::string(table.name) + "." + slot.name : std::string(table.name);
}

} // namespace

const std::vector<LinkTable>& LinkTables()
{
    // A function-local static is built on the first call and kept until the program ends, so the
    // returned reference stays valid and each caller sees the same order.
    static const std::vector<LinkTable> tables = MakeTables();
    return tables;
}

std::vector<std::string> LinkTables_EmptySlots()
{
    std::vector<std::string> out;
    for (const LinkTable& table : LinkTables()) {
        for (const LinkSlot& slot : table.slots) {
            // Reads the table as it is at the time of the call, so fakes that are installed count
            // as filled slots.
            if (!SlotSet(static_cast<const uint8_t*>(table.address), slot.offset)) {
                out.push_back(SlotName(table, slot));
            }
        }
    }
    return out;
}

LinkSnapshot LinkTables_Snapshot()
{
    LinkSnapshot s;
    for (const LinkTable& table : LinkTables()) {
        const auto* bytes = static_cast<const uint8_t*>(table.address);
        // Copies the table's raw bytes, from its first byte to one past its last; entry i of the
        // snapshot belongs to table i.
        s.emplace_back(bytes, bytes + table.size);
    }
    return s;
}

std::vector<std::string> LinkTables_ChangedSince(const LinkSnapshot& snapshot)
{
    std::vector<std::string> out;
    const std::vector<LinkTable>& tables = LinkTables();
    // The second bound keeps a shorter snapshot from being read past its end. Tables beyond it are
    // not compared, so an empty snapshot reports no changes.
    for (size_t i = 0; i < tables.size() && i < snapshot.size(); ++i) {
        const auto* now = static_cast<const uint8_t*>(tables[i].address);
        for (const LinkSlot& slot : tables[i].slots) {
            // Only the pointer values at the two moments count: a slot that was swapped and then
            // put back is not reported.
            if (std::memcmp(now + slot.offset, snapshot[i].data() + slot.offset, sizeof(AnyFunction)) != 0) {
                out.push_back(SlotName(tables[i], slot));
            }
        }
    }
    return out;
}

void LinkTables_Restore(const LinkSnapshot& snapshot)
{
    const std::vector<LinkTable>& tables = LinkTables();
    for (size_t i = 0; i < tables.size() && i < snapshot.size(); ++i) {
        // Writes the whole table at once, so slots that were empty at the snapshot become empty
        // again. The saved entry must hold at least the table's size in bytes, as those from
        // LinkTables_Snapshot do.
        std::memcpy(tables[i].address, snapshot[i].data(), tables[i].size);
    }
}
