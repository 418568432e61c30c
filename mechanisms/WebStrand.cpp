// The web strand: drawn as the rope is, with the web's frame; it rises 8 units a frame while retracting.
#include "mechanisms/WebStrand.h"

#include "engine/core/Math.h"
#include "engine/world/MapManager.h"

#include <algorithm>

namespace {

constexpr int16_t kScreenHeight = 240;

} // namespace

WebStrand::WebStrand(int32_t atX, int16_t atTop, int16_t atBottom, int32_t ownScale)
    : Rope(int16_t((atX >> 16) + (ownScale == kFixedOne ? 0 : 2)), atTop, atBottom, ownScale,
           RopeArt{2034, 148, 5, 16, 24, 5})
{
    flags |= ObjectFlag::UpdateEnabled;
    reach = 1024;
    red = green = blue = 128;
    anim.colour[0] = anim.colour[1] = anim.colour[2] = 128;
    if (segmentHeight > 0) {
        segmentCount = uint16_t(std::min<int32_t>(segmentCount, kScreenHeight / segmentHeight));
    }
}

void WebStrand::Update()
{
    if (!retract) {
        return;
    }
    bottom = int16_t(bottom - 8);
    if (bottom <= top) {
        flags |= ObjectFlag::Dead;
    }
}

void WebStrand::OnCameraChange()
{
    if (gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}
