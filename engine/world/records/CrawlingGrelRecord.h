// The crawling Grel's record: its scale, whether it sleeps, its crawling direction, its wake switch and whether
// its record is ever marked done.
#pragma once

#include "engine/world/RecordLayout.h"

struct CrawlingGrelRecord
{
    int16_t scale = 0;      // 0 full, 1 half; other values full
    int16_t unused18 = 0;
    int16_t start = 0;      // 2 awake and waiting for the switch; others asleep
    int16_t direction = 0;  // 1 right, 0 left, 2 drawn at random, others none
    int16_t wakeSwitch = 0;
    int16_t neverDone = 0;  // non-zero: the record is never marked done

    static constexpr auto Fields()
    {
        using R = CrawlingGrelRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::unused18, 18}, RecordField{&R::start, 20},
                            RecordField{&R::direction, 22}, RecordField{&R::wakeSwitch, 24},
                            RecordField{&R::neverDone, 26});
    }
};
