// Bird portal: six birds perched on a BirdPortal record that gather at the hero's chant into a portal of two
// halves. Open, it calls the workers and sends out portal birds. A travel portal (kind 0) takes the hero in,
// closes behind him with three flashes, lives on through the change to its destination and opens again at the
// BirdPortalExit record there to let him out; a rescue portal (1) stays open while the chant lasts; a power
// portal (2) counts the workers still to come and, once they are in, gives the hero the destroyer power. The
// portal owns its birds, halves, edge clips and digit by object id.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

enum class BirdPortalState : int16_t {
    Start = 0,
    Perched = 1,
    Gather = 2,
    HalvesAppear = 3,
    HalvesOpening = 4,
    Parting = 5,
    Open = 6,
    PowerUp = 7,
    Idle8 = 8,
    GrantPower = 9,
    Closing = 10,
    FlashWait = 11,
    Flash1 = 12,
    Flash2 = 13,
    Flash3 = 14,
    AfterFlash = 15,
    Departed = 16,
    ArrivalStart = 17,
    ArrivalOpening = 18,
    ArrivalParting = 19,
    Arrived = 20,
    CloseWait = 21,
    Fading = 22,
};

class AnimatedObject;
class PortalHalf;

class BirdPortal : public GameObject
{
public:
    BirdPortal(MapRecord record, MapRecordId id);
    ~BirdPortal() override;

    void Update() override;
    void OnCameraChange() override;
    void SilenceSounds() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    // requireOpen non-zero: 0 unless the portal is open; otherwise makes the two screen-edge clips (unless they
    // exist) and answers 1.
    virtual int16_t OpenEdges(int16_t requireOpen);
    virtual void RemoveEdges();
    virtual void UseCharge() { --counter; }
    virtual int16_t IsOpen() { return state == int16_t(BirdPortalState::Open); }
    // Starts the departure (or a power portal's power-up); withSound plays the step sound.
    virtual void Begin(int16_t withSound);
    virtual int16_t IsDepartureDone() { return state == int16_t(BirdPortalState::Departed); }
    // Moves to the current camera's exit record and gives the hero its scale and layers; 0 when there is none.
    virtual int16_t PlaceAtExit();
    virtual int16_t IsArrivalDone() { return state == int16_t(BirdPortalState::Arrived); }
    virtual void Close();
    virtual void GetDestination(int16_t* toLevel, int16_t* toPath, int16_t* toCamera, int16_t* kind, int16_t* movie);

    MapRecordId recordId = 0;
    int16_t kind = 0;
    int16_t side = 0; // 0: the far side is to the right; 1: to the left (the hero comes out facing left)
    int16_t state = 0;
    int32_t x = 0; // 16.16, the portal's centre
    int32_t y = 0;
    int32_t floorY = 0; // 16.16, the floor under it: where a creature stands to go in and where the hero comes out
    int32_t digitId = -1;
    int32_t birdIds[6] = {-1, -1, -1, -1, -1, -1};
    int32_t timer = 0;
    int32_t scale = 0x10000;
    int16_t movieId = 0;
    int16_t switchId = 0;
    int16_t birdsMade = 0;
    int32_t upperHalfId = -1;
    int32_t lowerHalfId = -1;
    int32_t edgeIds[2] = {-1, -1};
    int16_t destinationLevel = 0;
    int16_t destinationPath = 0;
    int16_t destinationCamera = 0;
    int16_t counter = 0;
    int16_t powerUpBirds = 0;
    int32_t swarmId = -1;
    int16_t level = 0;
    int16_t path = 0;
    uint32_t humVoices = 0;
    int16_t recordCounter = 0; // the record's counter: the charges used are saved against it

    // After a quick load: open again (or granting the power), the halves parted; else from the start.
    void ResumeAt(BirdPortalState saved);

private:
    void SetState(BirdPortalState s) { state = int16_t(s); }
    bool Passed() const;
    bool Reached() const;
    void PostPortalEvent();
    bool Disturbed() const;
    void MakeBirds();
    void MakeHalves();
    PortalHalf* Half(int32_t id) const;
    void MoveHalves(int32_t step);
    bool UpperOnLastFrame() const;
    void OpenHalves();
    void KillHalves();
    void KillBirds();
    void KillPortalBirds();
    void KillDigit();
    void StartHum(int16_t volume, int16_t side);
    void StopHum();
    void SpawnPortalBird();
    void PowerUpStep();
};

inline constexpr int32_t kBirdPortalRecordSize = 8;

// Made by the factory; the hero and the creatures reach a portal through its operations.
void BirdPortal_Create(MapRecord record, MapRecordId id);
// The quick-load entry: the portal made again from its map record with the charges used taken off. A record
// that does not fit the current path (or is damaged) makes nothing; the size is returned either way.
int32_t BirdPortal_Restore(const uint8_t* record, size_t size);
