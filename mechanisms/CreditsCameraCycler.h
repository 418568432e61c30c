// The credits: every 160 frames the view moves on to the next camera of the credits level; the first path's
// last camera leads back to the start level, the second path's wraps round to its first.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class PathData;

inline constexpr int32_t kCreditsCameraFrames = 160;

class CreditsCameraCycler : public GameObject
{
public:
    CreditsCameraCycler(MapRecord record, MapRecordId id);
    ~CreditsCameraCycler() override;

    void Update() override;

    int32_t nextChange = 0;
    uint16_t camera = 0;
};

// The record's factory: no second cycler while the credits roll.
void CreditsCameraCycler_Create(MapRecord record, PathData* path, MapRecordId id);
