// Palette flashes: the burn passes, the restore and the hit, on every way the flash can end.
#include "effects/PaletteFlash.h"

#include "engine/core/Creature.h"
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"

#include <new>

// Recolours a target's palette in overlapping passes and puts everything back at the end. The
// constructor saves the palette, the first Update saves the colour and whitens it, the second
// starts the transfers, and later ones wait for the last transfer before restoring. The target is
// kept as an id and looked up each time, so a deleted one is noticed instead of followed. Finish
// is the early way out, taken when the target dies or the area changes. Without an animated target
// the id stays -1 and the first Update finishes the flash.
PaletteFlash::PaletteFlash(GameObject* target_, int16_t mode_, int16_t damageWhenDone_)
    : damageWhenDone(damageWhenDone_), transferCount(mode_ != 0 ? 3 : 2), mode(mode_)
{
    type = uint16_t(ObjectType::PaletteFlash);
    flags |= ObjectFlag::UpdateEnabled;
    if (!target_ || !target_->Has(ObjectFlag::Animated)) {
        return;
    }
    auto* t = static_cast<AnimatedObject*>(target_);
    target = t->id;
    // Any target with a palette slot gets it back: a burnt palette must not outlive the flash.
    const PaletteSlot& slot = t->anim.paletteSlot;
    if (slot.size > 0) {
        savedPalette.assign(size_t(slot.size), 0);
        VramRect work{};
        Palette_Download(slot, savedPalette.data(), &work);
    }
}

// Frees the transfers but restores nothing; that is left to Update and Finish.
PaletteFlash::~PaletteFlash()
{
    DeleteTransfers();
}

AnimatedObject* PaletteFlash::Target() const
{
    GameObject* o = target >= 0 && gObjectIds ? gObjectIds->Find(target) : nullptr;
    return o && o->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(o) : nullptr;
}

void PaletteFlash::DeleteTransfers()
{
    for (PaletteTransfer*& transfer : transfers) {
        delete transfer;
        transfer = nullptr;
    }
}

void PaletteFlash::Restore(AnimatedObject* t)
{
    // A target whose palette slot has changed size since the save keeps its present palette, since
    // the saved entries would not fit it.
    if (!savedPalette.empty() && int16_t(savedPalette.size()) == t->anim.paletteSlot.size) {
        VramRect work{};
        Palette_Upload(t->anim.paletteSlot, savedPalette.data(), &work);
    }
    t->red = savedRed;
    t->green = savedGreen;
    t->blue = savedBlue;
    if (t->Has(ObjectFlag::IsCreature)) {
        static_cast<Creature*>(t)->creatureFlags &= uint16_t(~CreatureFlag::ColourOverridden);
    }
}

// Scans from the last pass down, so the result is the number of the furthest finished pass, or 0
// for none. It falls back to 0 once the transfers are deleted.
int16_t PaletteFlash::FillFinished() const
{
    for (int16_t i = int16_t(transferCount - 1); i >= 0; --i) {
        if (transfers[i] && transfers[i]->done) {
            return int16_t(i + 1);
        }
    }
    return 0;
}

void PaletteFlash::Finish()
{
    DeleteTransfers();
    flags |= ObjectFlag::Dead;
    if (AnimatedObject* t = Target()) {
        // Before state 1 no colour has been saved, and restoring would write zeros into the
        // target.
        if (state >= 1) {
            Restore(t);
        }
        // Only a flash that hits when done hits when cut short: a teleport must not hurt what it moves.
        if (damageWhenDone && t->Has(ObjectFlag::IsCreature)) {
            static_cast<Creature*>(t)->TakeDamage(this);
        }
    }
    // Clearing the id keeps a second call from restoring or hitting the target again.
    target = -1;
}

void PaletteFlash::Update()
{
    AnimatedObject* t = Target();
    if (!t || t->Has(ObjectFlag::Dead)) {
        // In state 3 the id has already been cleared, so an ordinary flash ends through the else
        // branch, without a second restore or hit.
        if (state < 3) {
            Finish();
        } else {
            flags |= ObjectFlag::Dead;
        }
        return;
    }
    switch (state) {
    case 0:
        if (t->type == uint16_t(ObjectType::Kiv)) {
            // This type gets 127 back whatever colour it had when the flash began.
            savedRed = savedGreen = savedBlue = 127;
        } else {
            savedRed = t->red;
            savedGreen = t->green;
            savedBlue = t->blue;
        }
        if (t->Has(ObjectFlag::IsCreature)) {
            static_cast<Creature*>(t)->creatureFlags |= CreatureFlag::ColourOverridden;
        }
        t->red = t->green = t->blue = 255;
        state = 1;
        break;
    case 1: {
        const PaletteSlot& slot = t->anim.paletteSlot;
        // All passes write the same slot. The growing delays make each colour trail the one before
        // it, and the loop at the end of Update gives the transfers their first step in this same
        // call.
        transfers[0] = new (std::nothrow) PaletteTransfer(slot.x, slot.y, slot.size, Palette_PackColour(255, 255, 255, 1));
        transfers[1] = new (std::nothrow) PaletteTransfer(slot.x, slot.y, slot.size, Palette_PackColour(64, 64, 255, 1));
        if (transfers[1]) {
            transfers[1]->updateDelay = 4;
        }
        if (mode != 0) {
            transfers[2] = new (std::nothrow) PaletteTransfer(slot.x, slot.y, slot.size, Palette_PackColour(0, 0, 0, 0));
            if (transfers[2]) {
                transfers[2]->updateDelay = 8;
            }
        }
        state = 2;
        break;
    }
    case 2: {
        PaletteTransfer* last = transfers[transferCount - 1];
        // Waiting for the last pass is enough because it starts latest. If its allocation failed,
        // the flash goes straight on to the restore instead of waiting forever.
        if (last && !last->done) {
            break;
        }
        // The transfers go first so that none can write over the restored palette.
        DeleteTransfers();
        Restore(t);
        if (damageWhenDone) {
            if (t->Has(ObjectFlag::IsCreature)) {
                static_cast<Creature*>(t)->TakeDamage(this);
            }
        } else {
            t->anim.flags &= uint16_t(~AnimFlag::Visible);
        }
        target = -1;
        state = 3;
        break;
    }
    default:
        flags |= ObjectFlag::Dead;
        break;
    }
    for (PaletteTransfer* transfer : transfers) {
        if (transfer) {
            transfer->Update();
        }
    }
}

void PaletteFlash::OnCameraChange()
{
    AnimatedObject* t = Target();
    // A change of camera inside the area lets the flash run on, unless its target is dead.
    if (gMapManager.areaId != gMapManager.GetNextAreaId() || (t && t->Has(ObjectFlag::Dead))) {
        Finish();
    }
}
