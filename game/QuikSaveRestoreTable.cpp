// The quick-load restore table's rows: each class's restore function and record size, by ObjectType.
#include "game/QuikSaveRestoreTable.h"

#include "creatures/brak/Brak.h"
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/flying_grel/FlyingGrel.h"
#include "creatures/flying_grel/FlyingGrelSpawner.h"
#include "creatures/grel/Grel.h"
#include "creatures/morbath/Morbath.h"
#include "creatures/plimp/Plimp.h"
#include "creatures/skellion/Skellion.h"
#include "creatures/tessuk/Tessuk.h"
#include "creatures/vorsk/Vorsk.h"
#include "creatures/vorsk/VorskSpawner.h"
#include "creatures/zubble/Zubble.h"
#include "creatures/welcomer/Welcomer.h"
#include "effects/ExpandingRing.h"
#include "engine/core/ObjectType.h"
#include "engine/state/EndingSelector.h"
#include "engine/state/QuikSave.h"
#include "hero/FartCloud.h"
#include "hero/Kiv.h"
#include "hero/MineCar.h"
#include "hero/items/Bone.h"
#include "hero/items/Grenade.h"
#include "hero/items/Meat.h"
#include "hero/items/Rock.h"
#include "hero/items/ThrowableInventory.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/GrelSpawner.h"
#include "mechanisms/CollapseCountdown.h"
#include "mechanisms/GhostTrap.h"
#include "mechanisms/GhostTrapBeacon.h"
#include "mechanisms/WorkWheel.h"
#include "mechanisms/Lift.h"
#include "mechanisms/LiftMover.h"
#include "mechanisms/Drill.h"
#include "mechanisms/PatternMine.h"
#include "mechanisms/SlamDoor.h"
#include "mechanisms/SwitchRelay.h"
#include "mechanisms/TrapDoor.h"

#include <cstddef>

// Fills a global table indexed by ObjectType, pairing a type's restore function with the size of
// its save record. Each row goes straight into the slot its enumerator names, so the order of the
// assignments carries no meaning, and calling this again writes the same rows. Slots not named
// here are left as they were rather than cleared. The table has to be filled before a quick load
// looks up a type in it. Function and size must describe the same record, so they are changed
// together.
void QuikSaveRestoreTable_Install()
{
    // The size is a literal here, with no named constant to follow: if the record of this type
    // changes length, this number has to be changed by hand. It needs no cast, because the
    // compiler can see that a constant 16 fits the field.
    gQuikSaveRestoreTable[size_t(ObjectType::EndingSelector)] = {&EndingSelector_Restore, 16};
    // The slot is the one for TessukRecord, although the function is named after Tessuk, so a
    // lookup has to use that enumerator. The cast to uint16_t, repeated in the rows below, keeps
    // the low 16 bits without a warning: a record of 65540 bytes would be entered as 4. Record
    // sizes therefore have to stay at or below 65535.
    gQuikSaveRestoreTable[size_t(ObjectType::TessukRecord)] = {&Tessuk_Restore, uint16_t(kTessukSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Kiv)] = {&Kiv_Restore, uint16_t(kKivSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Grel)] = {&Grel_Restore, uint16_t(kGrelSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Morbath)] = {&Morbath_Restore, uint16_t(kMorbathSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Skellion)] = {&Skellion_Restore, uint16_t(kSkellionSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::FartCloud)] = {&FartCloud_Restore, uint16_t(kFartCloudRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::MineCar)] = {&MineCar_Restore, uint16_t(kMineCarRecordSize)};
    // Bone, meat, rock and grenade each have a row with their own function and size, and nothing
    // is shared between them. A further throwable type would need its own row as well, since the
    // lookup goes by the exact type.
    gQuikSaveRestoreTable[size_t(ObjectType::Bone)] = {&Bone_Restore, uint16_t(kBoneRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Meat)] = {&Meat_Restore, uint16_t(kMeatRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Rock)] = {&Rock_Restore, uint16_t(kRockRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Grenade)] = {&Grenade_Restore, uint16_t(kGrenadeRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::ThrowableInventory)] = {&ThrowableInventory_Restore,
                                                                     uint16_t(kThrowableInventoryRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::ExpandingRing)] = {&ExpandingRing_Restore,
                                                                uint16_t(kExpandingRingRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::BirdPortal)] = {&BirdPortal_Restore, uint16_t(kBirdPortalRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::WorkWheel)] = {&WorkWheel_Restore, uint16_t(kWorkWheelRecordSize)};
    // The lift and the lift mover are separate types with separate records, so each is restored
    // through its own row.
    gQuikSaveRestoreTable[size_t(ObjectType::Lift)] = {&Lift_Restore, uint16_t(kLiftRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::LiftMover)] = {&LiftMover_Restore, uint16_t(kLiftMoverRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::SwitchRelay)] = {&SwitchRelay_Restore, uint16_t(kSwitchRelayRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::TrapDoor)] = {&TrapDoor_Restore, uint16_t(kTrapDoorRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::SlamDoor)] = {&SlamDoor_Restore, uint16_t(kSlamDoorRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Welcomer)] = {&Welcomer_Restore, uint16_t(kWelcomerSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::PatternMine)] = {&PatternMine_Restore, uint16_t(kPatternMineRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Brak)] = {&Brak_Restore, uint16_t(kBrakSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::GrelSpawner)] = {&GrelSpawner_Restore, uint16_t(kGrelSpawnerRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Vorsk)] = {&Vorsk_Restore, uint16_t(kVorskSaveRecordSize)};
    // A spawner is saved apart from the creature it is named after: this row has its own slot,
    // function and size, and a change to the Vorsk record leaves it untouched. The Grel and
    // FlyingGrel spawners are entered in the same way.
    gQuikSaveRestoreTable[size_t(ObjectType::VorskSpawner)] = {&VorskSpawner_Restore,
                                                               uint16_t(kVorskSpawnerSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Zubble)] = {&Zubble_Restore, uint16_t(kZubbleSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Plimp)] = {&Plimp_Restore, uint16_t(kPlimpSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::CollapseCountdown)] = {&CollapseCountdown_Restore,
                                                                   uint16_t(kCollapseCountdownRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::CrawlingGrel)] = {&CrawlingGrel_Restore,
                                                               uint16_t(kCrawlingGrelSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::FlyingGrel)] = {&FlyingGrel_Restore, uint16_t(kFlyingGrelSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::FlyingGrelSpawner)] = {&FlyingGrelSpawner_Restore,
                                                                    uint16_t(kFlyingGrelSpawnerSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::Drill)] = {&Drill_Restore, uint16_t(kDrillRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::GhostTrap)] = {&GhostTrap_Restore, uint16_t(kGhostTrapRecordSize)};
    // The beacon does not share the trap's row. Giving it the trap's function or size would pair
    // one type's record with the other's layout.
    gQuikSaveRestoreTable[size_t(ObjectType::GhostTrapBeacon)] = {&GhostTrapBeacon_Restore,
                                                                  uint16_t(kGhostTrapBeaconRecordSize)};
}
