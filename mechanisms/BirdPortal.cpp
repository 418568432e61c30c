// Bird portal: position, side and open state; the birds and the departure come with the portal itself.
#include "mechanisms/BirdPortal.h"

BirdPortal::BirdPortal() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::BirdPortal);
}

int16_t BirdPortal::OpenEdges(int16_t requireOpen)
{
    if (requireOpen && state != 6) {
        return 0;
    }
    ++edgeRequests;
    return 1;
}
