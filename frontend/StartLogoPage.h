// The start-up page's timeout while the front-end menu is not there: after 150 frames on the start level's
// camera 25 the logo movies play, then the main menu's camera is asked for through the introduction movie.
#pragma once

#include "engine/core/GameObject.h"

class StartLogoPage : public GameObject
{
public:
    // Makes the page when the start-up camera is shown and no page exists.
    static void Make();

    StartLogoPage();
    ~StartLogoPage() override;

    void Update() override;
    void OnCameraChange() override;

    int32_t frames = 0;
};

extern StartLogoPage* gStartLogoPage;
