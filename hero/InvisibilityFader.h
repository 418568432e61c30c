// Darkens a creature's palette until it is nearly black and semi-transparent (the hero's invisibility), and
// brings the colours back when it ends. It outlives camera, path and level changes.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Vram.h"

#include <cstdint>

struct InvisibilityFaderState
{
    enum : uint16_t { Idle, Start, Darken, DarkenAtOnce, Brighten, Restore, Done };
};

class AnimatedObject;

class InvisibilityFader : public GameObject
{
public:
    explicit InvisibilityFader(AnimatedObject* target);
    ~InvisibilityFader() override;

    void Update() override;
    void OnCameraChange() override {}

    void FadeOut();
    int16_t DarkenAtOnce();
    void FadeBack();
    void RestoreNow();

    // Palette entries below this one are never darkened.
    static constexpr int16_t kFirstDarkened = 8;

    int32_t targetId = -1;
    PaletteSlot slot;
    int16_t colourCount = 0;
    uint16_t* savedColours = nullptr;
    uint16_t* colours = nullptr;
    uint16_t savedFlags = 0; // bit 0 semi-transparent, bit 1 raw texture, bit 2 darken at once
    uint8_t savedBlendMode = 0;
    uint16_t state = InvisibilityFaderState::Idle;

private:
    AnimatedObject* Target() const;
    void Upload();
    void Darken(AnimatedObject* target);
    void Brighten(AnimatedObject* target);
    void Restore(AnimatedObject* target);
};

// A fader made for the hero that darkens him at once (as after a quick load); its id, -1 when none was made.
int32_t InvisibilityFader_MakeDarkened(AnimatedObject* target);
// The hero's calls on a fader by its object: fade back, restore at once (nothing for other objects).
void InvisibilityFader_FadeBack(GameObject* fader);
void InvisibilityFader_RestoreNow(GameObject* fader);
