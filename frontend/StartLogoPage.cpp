// The start-up page's timeout.
#include "frontend/StartLogoPage.h"

#include "engine/core/ObjectFlag.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"
#include "frontend/StartLogos.h"

#include <new>

// Puts a time limit on the start-up page through one object that gStartLogoPage points to. The
// constructor registers it there, so Make can drop the result of new, and the destructor clears
// the pointer again. Update marks the page Dead once the level or camera is another one, or after
// it has played the logos and requested the menu camera.
StartLogoPage* gStartLogoPage = nullptr;

namespace {

constexpr int16_t kStartLevel = 0;
constexpr int16_t kStartPageCamera = 25;
constexpr int16_t kMainMenuCamera = 1;
constexpr int32_t kIdleFrames = 150;
constexpr int16_t kOneMovieTransition = 5;
constexpr uint16_t kIntroductionMovies = 10502;

bool OnStartPage()
{
    return gMapManager.level == kStartLevel && gMapManager.camera == kStartPageCamera;
}

} // namespace

void StartLogoPage::Make()
{
    if (!gStartLogoPage && OnStartPage()) {
        new (std::nothrow) StartLogoPage();
    }
}

StartLogoPage::StartLogoPage() : GameObject(1, 0)
{
    gStartLogoPage = this;
}

StartLogoPage::~StartLogoPage()
{
    if (gStartLogoPage == this) {
        gStartLogoPage = nullptr;
    }
}

void StartLogoPage::Update()
{
    if (Has(ObjectFlag::Dead)) {
        return;
    }
    if (!OnStartPage()) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // Counts before comparing: 149 updates return here and the 150th goes on.
    if (++frames < kIdleFrames) {
        return;
    }
    FrontEnd_PlayStartLogos();
    gDisplayBuffers.ShowDisplay();
    gMapManager.RequestChange(kStartLevel, 1, kMainMenuCamera, kOneMovieTransition, kIntroductionMovies, 0);
    flags |= ObjectFlag::Dead;
}

void StartLogoPage::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
}
