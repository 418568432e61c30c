// The beast's calls into the webs: the strand it spins and hangs from, and the climbable web it moves on.
#include "game/ServiceBindings.h"

#include "creatures/skellion/SkellionLinks.h"
#include "mechanisms/ClimbableWeb.h"
#include "mechanisms/WebStrand.h"

#include <new>

namespace {

// Gives the beast's code its four calls into strands and webs through gSkellionLinks, which
// handles them as plain GameObject pointers. The calls that take an object test its real class
// with dynamic_cast, so null or an object of another class never reaches strand or web fields.
GameObject* SpinStrand(Fixed16 x, WholeUnits top, WholeUnits bottom, int32_t scale)
{
    auto* strand = new (std::nothrow) WebStrand(x.raw(), int16_t(top.value), int16_t(bottom.value), scale);
    // A strand that failed to construct is left to the Dead flag, not deleted here, and the caller
    // sees null.
    if (strand && strand->Has(ObjectFlag::ConstructionFailed)) {
        strand->flags |= ObjectFlag::Dead;
        return nullptr;
    }
    return strand;
}

void StrandBottom(GameObject* object, WholeUnits bottom)
{
    if (auto* strand = dynamic_cast<WebStrand*>(object)) {
        strand->bottom = int16_t(bottom.value);
        strand->y = Fx16(bottom).raw();
    }
}

void RetractStrand(GameObject* object)
{
    if (auto* strand = dynamic_cast<WebStrand*>(object)) {
        strand->retract = 1;
    } else if (object) {
        // An object that is no strand cannot retract, so it is ended at once.
        object->flags |= ObjectFlag::Dead;
    }
}

void ClimberAt(GameObject* object, WholeUnits y)
{
    if (auto* web = dynamic_cast<ClimbableWeb*>(object)) {
        web->SetClimberPosition(int16_t(y.value));
    }
}

} // namespace

void ServiceBindings_InstallSkellionLinks()
{
    gSkellionLinks = SkellionLinks{&SpinStrand, &StrandBottom, &RetractStrand, &ClimberAt};
}
