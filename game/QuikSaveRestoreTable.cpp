// The quick-load restore table's rows: each class's restore function and record size, by ObjectType.
#include "game/QuikSaveRestoreTable.h"

#include "effects/ExpandingRing.h"
#include "engine/core/ObjectType.h"
#include "engine/state/EndingSelector.h"
#include "engine/state/QuikSave.h"
#include "hero/Kiv.h"

#include <cstddef>

void QuikSaveRestoreTable_Install()
{
    gQuikSaveRestoreTable[size_t(ObjectType::EndingSelector)] = {&EndingSelector_Restore, 16};
    gQuikSaveRestoreTable[size_t(ObjectType::Kiv)] = {&Kiv_Restore, uint16_t(kKivSaveRecordSize)};
    gQuikSaveRestoreTable[size_t(ObjectType::ExpandingRing)] = {&ExpandingRing_Restore,
                                                                uint16_t(kExpandingRingRecordSize)};
}
