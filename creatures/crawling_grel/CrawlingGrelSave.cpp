// The crawling Grel's 128-byte quick-save record and its rebuild from it.
#include "creatures/crawling_grel/CrawlingGrelSave.h"
#include "creatures/crawling_grel/CrawlingGrel.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

#include <algorithm>
#include <new>

namespace {

// Turns a crawling Grel into a fixed-size record and builds one again from it. Writing copies the
// fields and replaces run-time object ids with original ids. Restoring first makes sure the
// animations are loaded, constructs the Grel from its map record, and then lays the saved state
// over what the constructor set up, so the saved values must come after construction. Values used
// as indexes or scales are brought into range on the way in.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Blocks until the loader is idle, because the constructor that follows needs the animation in
// memory. Without a loader it does nothing.
void LoadIfMissing(uint32_t animId, const char* file)
{
    if (!ResourceHeap_Find(kAnim, animId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
}

} // namespace

int32_t CrawlingGrel::WriteSaveRecord(uint8_t* b)
{
    // A dead Grel leaves the buffer untouched and reports 0 bytes, so it takes no room in the
    // save.
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    CrawlingGrelSaveRecord r;
    r.header = CreatureSaveHeader_Of(*this, ObjectType::CrawlingGrel);
    r.controlled = gControlledCharacter == this ? 1 : 0;
    r.recordId = recordId;
    // A brain outside the known range is stored as 0.
    r.brain = brain >= 0 && brain < CrawlingGrelBrain::Count ? brain : 0;
    r.brainSubState = brainSubState;
    r.timer = timer;
    r.drag = drag;
    r.chantLatch = chantLatch;
    r.possessLevel = possessLevel;
    r.possessPath = possessPath;
    r.possessCamera = possessCamera;
    r.voicePitch = voicePitch;
    r.reserved = reserved;
    // Run-time ids do not outlive the objects they name, so the three links are stored as original
    // ids; the restore puts these back as they were written.
    r.button = CreatureSave_OriginalIdOf(buttonId);
    r.reservedId = CreatureSave_OriginalIdOf(reservedId);
    r.created = CreatureSave_OriginalIdOf(createdId);
    r.pendingSpeech = pendingSpeech;
    r.reservedCount = reservedCount;
    r.speakCooldown = speakCooldown;
    SaveLayout_Write(r, b);
    return kCrawlingGrelSaveRecordSize;
}

int32_t CrawlingGrel_Restore(const uint8_t* b, size_t size)
{
    // A crawler saved on another path (a possessed one taken across) has no record here: it is not rebuilt.
    const auto saved = CreatureSave_Open(b, size, kCrawlingGrelSaveRecordSize, &CrawlingGrelSaveRecord::recordId,
                                         {MapRecordType::CrawlingGrel});
    // Every exit returns the full record size, even when nothing is rebuilt, so the caller can
    // step over the record and read the next one from the right place.
    if (!saved) {
        return kCrawlingGrelSaveRecordSize;
    }
    const CrawlingGrelSaveRecord& r = saved->fields;
    LoadIfMissing(kCrawlingGrelBodyAnim, "CRAWLGRL.BND");
    LoadIfMissing(kCrawlingGrelBlowAnim, "GRLBLOW.BAN");
    auto* g = new (std::nothrow) CrawlingGrel(saved->record, saved->id);
    if (!g) {
        return kCrawlingGrelSaveRecordSize;
    }
    const CreatureSaveHeader& h = r.header;
    g->originalId = h.originalId;
    if (r.controlled) {
        gControlledCharacter = g;
    }
    // Drops the map record and floor line held since construction, since the Grel's place now
    // comes from the save.
    g->currentRecord = MapRecord();
    g->floorLine = nullptr;
    CreaturePlace_Restore(h.place, *g);
    // Drag is held between 0 and 2.0 and, below, scale between 1/8 and 2.0. A scale of 0 would
    // otherwise leave the Grel without size or speed.
    g->drag = std::clamp(r.drag, 0, kFixedOne * 2);
    g->scale = std::clamp(h.place.scale, kFixedOne / 8, kFixedOne * 2);
    g->red = g->lastTint[0] = h.picture.red;
    g->green = g->lastTint[1] = h.picture.green;
    g->blue = g->lastTint[2] = h.picture.blue;

    const int16_t motion = h.picture.motion;
    // The motion comes first because the frame restored next belongs to its animation. An unknown
    // motion becomes Idle.
    g->SetMotionAnim(motion >= 0 && motion < CrawlingGrelMotion::Count ? motion : int16_t(CrawlingGrelMotion::Idle), 0);
    CreaturePicture_RestoreFrame(h.picture, *g, int16_t(g->Has(ObjectFlag::Drawable) ? g->anim.GetFrameCount() : 0), 0,
                                 255);

    g->health = h.footing.health;
    const int16_t current = h.footing.currentMotion;
    // The footing has its own motion number, which may differ from the picture's, so it replaces
    // the one just set without starting another animation. One out of range is ignored.
    if (current >= 0 && current < CrawlingGrelMotion::Count) {
        g->currentMotion = current;
    }
    CreatureFooting_Restore(h.footing, *g, CrawlingGrelMotion::Count, 0x3000);
    g->timer = r.timer;
    g->recordId = r.recordId;
    const int32_t brain = r.brain;
    // An unknown brain falls back to Crawl.
    g->brain = brain >= 0 && brain < CrawlingGrelBrain::Count ? int16_t(brain) : int16_t(CrawlingGrelBrain::Crawl);
    g->brainSubState = r.brainSubState;
    g->chantLatch = r.chantLatch;
    g->possessLevel = r.possessLevel;
    g->possessPath = r.possessPath;
    g->possessCamera = r.possessCamera;
    g->reserved = r.reserved;
    g->buttonId = r.button;
    g->reservedId = r.reservedId;
    g->createdId = r.created;
    g->pendingSpeech = r.pendingSpeech;
    g->voicePitch = r.voicePitch;
    g->reservedCount = r.reservedCount;
    g->speakCooldown = r.speakCooldown;
    if (r.controlled) {
        g->creatureFlags |= CreatureFlag::Possessed;
    }
    return kCrawlingGrelSaveRecordSize;
}

// Stops the build if a change to the field list makes the layout differ from the declared size.
static_assert(SaveLayout_Size<CrawlingGrelSaveRecord>() == kCrawlingGrelSaveRecordSize);
