// Shared set-up of the stand-in's tests: a headless host and, on request, the window with a recording procedure.
#pragma once

#include "platform/faults.h"
#include "platform/host/headless.h"
#include "platform/winapi.h"

#include <gtest/gtest.h>

#include <vector>

struct SeenMsg
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<SeenMsg> gSeen;
// What the recording procedure answers for WM_CLOSE: 0 lets DefWindowProcA destroy the window.
inline bool gKeepOnClose = false;
inline bool gValidateOnPaint = true;

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    gSeen.push_back({msg, wParam, lParam});
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        if (gKeepOnClose) {
            return 0;
        }
        break;
    case WM_PAINT:
        if (!gValidateOnPaint) {
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class PlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host_Set(&host);
        Fault_DisarmAll();
        // Leftovers of an earlier test when several run in one process.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override
    {
        Fault_DisarmAll();
        if (HWND w = Ui_MainWindow()) {
            DestroyWindow(w);
        }
        UnregisterClassA("KIV_WINCLASS", nullptr);
        UnregisterClassA("KEYS", nullptr);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        Host_Set(nullptr);
    }

    // Registers the class and makes the one window, as the game does.
    HWND MakeWindow(DWORD style = WS_VISIBLE | WS_CAPTION)
    {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = RecordingProc;
        wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "KIV_WINCLASS";
        wc.lpszMenuName = "KIV_WINCLASS";
        if (!RegisterClassA(&wc)) {
            return nullptr;
        }
        return CreateWindowExA(0, "KIV_WINCLASS", "test", style, 32, 64, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }

    // Takes every message there is now, dispatching each; returns their ids.
    std::vector<UINT> Pump()
    {
        std::vector<UINT> ids;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            ids.push_back(m.message);
            if (m.message == WM_QUIT || ids.size() > 100) {
                break;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        return ids;
    }

    HeadlessHost host;
};
