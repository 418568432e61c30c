// The credits camera cycler: the timed camera steps through the credits level and the way back to the start.
#include "mechanisms/CreditsCameraCycler.h"

#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"

#include <new>

namespace {

// Steps the map through the credits cameras on a frame timer. The constructor starts from the
// camera being shown and sets gCreditsRolling, which makes CreditsCameraCycler_Create refuse
// another cycler until the destructor clears it. Update asks for the next camera through Request.
constexpr int16_t kCreditsLevel = 16;
constexpr uint16_t kSecondPathLastCamera = 22;
constexpr uint16_t kFirstPathLastCamera = 36;

void Request(int16_t level, int16_t path, uint16_t camera, int16_t kind)
{
    gMapManager.RequestChange(level, path, int16_t(camera), kind, 0, 0);
    gMapManager.purgeAnimations = 1; // the change frees every animation and palette
}

} // namespace

CreditsCameraCycler::CreditsCameraCycler(MapRecord, MapRecordId) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    camera = uint16_t(gMapManager.camera);
    // Made at frame 1000, the cycler makes its first change at frame 1160.
    nextChange = gFrameCounter + kCreditsCameraFrames;
    gCreditsRolling = 1;
}

CreditsCameraCycler::~CreditsCameraCycler()
{
    gCreditsRolling = 0;
}

void CreditsCameraCycler_Create(MapRecord record, PathData*, MapRecordId id)
{
    if (!gCreditsRolling) {
        new (std::nothrow) CreditsCameraCycler(record, id);
    }
}

void CreditsCameraCycler::Update()
{
    if (gFrameCounter < nextChange) {
        return;
    }
    ++camera;
    nextChange = gFrameCounter + kCreditsCameraFrames;
    if (gMapManager.path == 2) {
        // The camera was already advanced, so 22 has become 23 here and wraps to 1.
        if (camera > kSecondPathLastCamera) {
            camera = 1;
        }
        Request(kCreditsLevel, 2, camera, 3);
    } else if (camera <= kFirstPathLastCamera) {
        Request(kCreditsLevel, 1, camera, 3);
    } else {
        // On the first path camera 37 does not exist for the credits, so the step past 36 leaves
        // for level 0.
        Request(0, 1, 1, 0);
    }
}
