// Burns a target's palette white, blue and (in mode 1) black, eight entries a frame, then restores the palette
// and colour and either hits the target (damage when done) or hides its sprite (the teleporter).
#pragma once

#include "effects/PaletteFlashBase.h"
#include "effects/PaletteTransfer.h"

#include <cstdint>
#include <vector>

class AnimatedObject;

class PaletteFlash : public PaletteFlashBase
{
public:
    PaletteFlash(GameObject* target, int16_t mode, int16_t damageWhenDone);
    ~PaletteFlash() override;

    void Update() override;
    void OnCameraChange() override;
    void Finish() override;
    int16_t FillFinished() const override;

    int32_t target = -1;
    int16_t savedRed = 0;
    int16_t savedGreen = 0;
    int16_t savedBlue = 0;
    int16_t damageWhenDone = 0;
    int16_t transferCount = 2;
    PaletteTransfer* transfers[3] = {nullptr, nullptr, nullptr};
    int16_t mode = 0;
    std::vector<uint16_t> savedPalette; // empty when the target has no palette slot
    int16_t state = 0;

private:
    AnimatedObject* Target() const;
    void DeleteTransfers();
    // Puts the palette, colour and override flag back.
    void Restore(AnimatedObject* t);
};
