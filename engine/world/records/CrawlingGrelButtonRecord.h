// The wall button record: the switch a crawling Grel's press operates and how it sounds.
#pragma once

#include "engine/world/RecordLayout.h"

struct CrawlingGrelButtonRecord
{
    int16_t scale = 0; // 0 full, 1 half
    int16_t switchId = 0;
    int16_t switchOp = 0;
    int16_t onSound = 0; // sound kinds 0-5
    int16_t offSound = 0;
    int16_t pan = 0; // 0 right loud, 1 left loud, 2 both

    static constexpr auto Fields()
    {
        using R = CrawlingGrelButtonRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::switchId, 18}, RecordField{&R::switchOp, 20},
                            RecordField{&R::onSound, 22}, RecordField{&R::offSound, 24}, RecordField{&R::pan, 26});
    }
};
