// Logic gate: AND of six, A and not B, A or B, A or not B, otherwise a copy of input E.
#include "engine/core/LogicGate.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"

LogicGate::LogicGate(const uint8_t* record, size_t recordSize, int32_t recordId_) : GameObject(1, 0)
{
    recordId = recordId_;
    ByteReader r(record, recordSize);
    r.Skip(16);
    const int16_t a = r.S16(), b = r.S16(), out = r.S16();
    const uint16_t k = r.U16();
    const int16_t c = r.S16(), d = r.S16(), e = r.S16(), f = r.S16();
    if (!r.Ok()) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    inputA = a;
    inputB = b;
    output = out;
    kind = k;
    inputC = c;
    inputD = d;
    inputE = e;
    inputF = f;
}

LogicGate::~LogicGate()
{
    // Clears the record's created and done marks (state kept), so the gate is made again on the next visit.
    EngineCall_MapRecordSetState(recordId, -1, 0, 0);
}

int32_t LogicGate::Evaluate() const
{
    const int32_t a = SwitchTable_Get(inputA);
    const int32_t b = SwitchTable_Get(inputB);
    const int32_t c = SwitchTable_Get(inputC);
    const int32_t d = SwitchTable_Get(inputD);
    const int32_t e = SwitchTable_Get(inputE);
    const int32_t f = SwitchTable_Get(inputF);
    switch (kind) {
    case 0:
        return a && b && c && d && e && f ? 1 : 0;
    case 1:
        return a && !b ? 1 : 0;
    case 2:
        return a || b ? 1 : 0;
    case 3:
        return a || !b ? 1 : 0;
    default:
        return e;
    }
}

void LogicGate::Update()
{
    SwitchTable_Set(output, Evaluate());
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}

void LogicGate::OnCameraChange()
{
    if (gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}
