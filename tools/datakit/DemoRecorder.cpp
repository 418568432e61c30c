// The demo recorder: takes the engine's own quick-save block as a demo's start and the pad words the engine read
// as its commands, so a demo always matches the build that made it.
#include "tools/datakit/DemoRecorder.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/ObjectType.h"
#include "engine/core/PtrArrayIter.h"
#include "engine/input/DemoPlayer.h"
#include "engine/input/PadInput.h"
#include "engine/services/FrontEndServices.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/KivAnimTable.h"
#include "tools/datakit/PadScript.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kTypeNxtP = ResourceType_Make("NxtP");
constexpr int kChangeFrames = 600;
constexpr int kSettleFrames = 120;

bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

bool Step()
{
    return gObjectList && gObjectList->count > 0 && Engine_RunFrame();
}

bool At(int16_t level, int16_t path, int16_t camera)
{
    return gMapManager.level == level && gMapManager.path == path && gMapManager.camera == camera &&
           gMapManager.pending == 0;
}

DemoTraceRow TraceRow()
{
    DemoTraceRow row;
    row.frame = gFrameCounter;
    const Kiv* hero = gHero;
    if (hero && hero != kNoHero) {
        row.present = true;
        row.x = hero->x;
        row.y = hero->y;
        row.motion = hero->currentMotion;
        row.facesLeft = hero->FacesLeft();
    }
    return row;
}

// Puts the demo where the demo player's record finds it: resident as 'Demo' 1, no older copy left.
ResourceHandle MakeResidentDemo(const std::vector<uint8_t>& demo)
{
    for (int i = 0; i < 64; ++i) {
        ResourceHandle old = ResourceHeap_Find(kResourceTypeDemo, 1, 0, 0);
        if (!old) {
            break;
        }
        ResourceHeap_Release(old);
    }
    if (ResourceHeap_Find(kResourceTypeDemo, 1, 0, 0)) {
        return nullptr;
    }
    ResourceHandle h = ResourceHeap_Alloc(kResourceTypeDemo, 1, uint32_t(demo.size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), demo.data(), demo.size());
    }
    return h;
}

// The demo has ended: its player goes at once, before it can send the game back to the front end.
void EndDemoPlayer()
{
    gPadInput.StopDemo();
    gAttractMode = 0;
    if (DemoPlayer* player = gDemoPlayer) {
        if (gObjectList) {
            gObjectList->Remove(player);
        }
        player->Destroy(1);
    }
}

// The attract start: the block read as a quick load in attract mode, the demo player's record starting the demo
// in the saved camera. Steps until the demo plays; false when it never starts.
bool StartAttractDemo(const std::vector<uint8_t>& block, const std::vector<uint8_t>& demo, std::string* error)
{
    if (block.size() != size_t(kQuikSaveBlockSize)) {
        return Fail(error, "the demo's block is not " + std::to_string(kQuikSaveBlockSize) + " bytes");
    }
    if (const char* why = QuikSave_CheckBlock(block.data())) {
        return Fail(error, std::string("the demo's block is refused: ") + why);
    }
    if (!MakeResidentDemo(demo)) {
        return Fail(error, "no room for the demo in the resource heap");
    }
    std::memcpy(gQuikSaveBlock, block.data(), block.size());
    gAttractMode = 1;
    gActivePadIndex = 0;
    if (!QuikSave_Load()) {
        gAttractMode = 0;
        return Fail(error, "the demo's block was not loaded");
    }
    for (int i = 0; i < kChangeFrames && !gPadInput.IsDemoPlaying(); ++i) {
        if (!Step()) {
            break;
        }
    }
    if (!gPadInput.IsDemoPlaying()) {
        gAttractMode = 0;
        return Fail(error, "the demo did not start: no demo player record in the saved camera?");
    }
    return true;
}

// Leaving the start level as a game start does: the front end's menu (an object of no type that outlives every
// change) goes first, so that it cannot change pages in the demo's level. The cheat watcher stays.
void EndFrontEndMenu()
{
    PtrArrayIter it(gObjectList);
    while (auto* object = static_cast<GameObject*>(it.Next())) {
        if (object->type == uint16_t(ObjectType::None) && object != gCheatWatcher) {
            object->flags |= ObjectFlag::Dead;
        }
    }
}

} // namespace

bool DemoRecorder_EnterPlace(int16_t level, int16_t path, int16_t camera, std::string* error)
{
    if (gMapManager.level == 0 && level != 0) {
        EndFrontEndMenu();
    }
    gMapManager.RequestChange(level, path, camera, 0, 0, 1);
    for (int i = 0; i < kChangeFrames && !At(level, path, camera); ++i) {
        if (!Step()) {
            break;
        }
    }
    if (!At(level, path, camera)) {
        return Fail(error, "the engine did not reach level " + std::to_string(level) + " path " + std::to_string(path) +
                               " camera " + std::to_string(camera));
    }
    return true;
}

bool DemoRecorder_DropDeadHero(std::string* error)
{
    auto* kiv = gHero != kNoHero ? dynamic_cast<Kiv*>(gHero) : nullptr;
    if (!kiv || (kiv->health > 0 && !(kiv->kivFlags & KivFlag::Dying))) {
        return true;
    }
    kiv->flags |= ObjectFlag::Dead;
    for (int i = 0; i < kSettleFrames && gHero == kiv; ++i) {
        if (!Step()) {
            break;
        }
    }
    return gHero != kiv || Fail(error, "the dead hero did not go");
}

bool DemoRecorder_PlaceHero(int16_t x, int16_t y, bool* artMissing, std::string* error)
{
    if (artMissing) {
        *artMissing = false;
    }
    if (gHero == kNoHero || !gHero) {
        auto* hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55);
        if (!hero || hero->Has(ObjectFlag::ConstructionFailed)) {
            if (artMissing) {
                *artMissing = hero != nullptr;
            }
            return Fail(error, "the hero could not be made: his start set is not in his art");
        }
        gHero = hero;
    }
    // A hero an earlier take left dead or falling starts over, whole and standing.
    if (auto* kiv = dynamic_cast<Kiv*>(gHero); kiv && (kiv->health <= 0 || !kiv->IsStanding())) {
        kiv->health = 65536;
        kiv->vx = 0;
        kiv->vy = 0;
        kiv->currentMotion = KivMotion::Idle;
    }
    gHero->x = int32_t(x) * 65536;
    gHero->y = int32_t(y) * 65536;
    gHero->lastFloorY = int32_t(y + 100) * 65536;
    // Put into the place by a camera request rather than an exit, he is given its level and path here: an object
    // of another path is neither drawn nor saved as being there.
    gHero->level = gMapManager.level;
    gHero->path = gMapManager.path;
    // An earlier take may have ended with him hidden, taken away by a portal's or a wheel's flash.
    gHero->anim.flags |= AnimFlag::Visible;
    // Stood on the floor under his feet (a new game drops him from just above it), so that a save block made
    // now carries his line.
    CollisionLine* line = nullptr;
    Fixed16 hx = Fx16(gHero->x), hy = Fx16(gHero->y);
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(gHero->x), Fx16(gHero->y - (20 << 16)), Fx16(gHero->x),
                                                    Fx16(gHero->y + (200 << 16)), &line, &hx, &hy, kLineMaskFloor)) {
        gHero->floorLine = line;
        gHero->y = hy.raw();
    }
    for (int i = 0; i < kSettleFrames && (!gHero->IsStanding() || !gHero->floorLine); ++i) {
        if (!Step()) {
            break;
        }
    }
    if (!gHero->IsStanding() || !gHero->floorLine) {
        return Fail(error, "the hero did not come to stand");
    }
    return true;
}

bool DemoRecorder_Record(const std::vector<uint32_t>& held, DemoTake* out, std::string* error)
{
    if (!out) {
        return false;
    }
    *out = DemoTake{};
    out->block.assign(size_t(kQuikSaveBlockSize), 0);
    if (!QuikSave_WriteBlock(out->block.data())) {
        return Fail(error, "the engine did not write its block");
    }
    if (!StartAttractDemo(out->block, PadScript_DemoData(held), error)) {
        return false;
    }
    // The demo's commands last frames of the engine's counter, which stands still while a camera loads: a frame
    // read over several steps is recorded once, or the playback would fall behind the take after each change.
    int32_t readAt = gFrameCounter - 1;
    while (gPadInput.IsDemoPlaying()) {
        const int32_t frame = gFrameCounter;
        if (!Step()) {
            break;
        }
        if (!gPadInput.IsDemoPlaying()) {
            break;
        }
        if (frame != readAt) {
            out->recorded.push_back(Input_ToRecordedBits(gPadInput.pads[0].held));
        }
        readAt = frame;
        out->trace.push_back(TraceRow());
    }
    EndDemoPlayer();
    out->demo = PadScript_RecordedData(out->recorded);
    return true;
}

bool DemoRecorder_Play(const std::vector<uint8_t>& block, const std::vector<uint8_t>& demo,
                       std::vector<DemoTraceRow>* trace, std::string* error)
{
    if (!trace) {
        return false;
    }
    trace->clear();
    if (!StartAttractDemo(block, demo, error)) {
        return false;
    }
    while (gPadInput.IsDemoPlaying()) {
        if (!Step() || !gPadInput.IsDemoPlaying()) {
            break;
        }
        trace->push_back(TraceRow());
    }
    EndDemoPlayer();
    return true;
}

std::vector<uint8_t> DemoRecorder_AttractFile(const DemoTake& take)
{
    ResourceFileWriter file;
    file.Add(kTypeNxtP, 0, take.block).Add(kResourceTypeDemo, 1, take.demo);
    return file.Bytes();
}

bool DemoRecorder_ReadAttractFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* block,
                                  std::vector<uint8_t>* demo)
{
    bool haveBlock = false, haveDemo = false;
    ByteReader in(file.data(), file.size());
    while (in.Has(16)) {
        const uint32_t size = in.U32();
        in.Skip(4);
        const uint32_t type = in.U32();
        const uint32_t id = in.U32();
        if (!in.Ok() || size < 16 || !in.Has(size - 16)) {
            break;
        }
        const uint8_t* payload = in.Here();
        if (type == kTypeNxtP && id == 0 && block) {
            block->assign(payload, payload + (size - 16));
            haveBlock = block->size() == size_t(kQuikSaveBlockSize);
        } else if (type == kResourceTypeDemo && id == 1 && demo) {
            demo->assign(payload, payload + (size - 16));
            haveDemo = true;
        }
        in.Skip(size - 16);
    }
    return haveBlock && haveDemo;
}
