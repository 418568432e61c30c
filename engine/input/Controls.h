// Controls: key and pad-button tables, the controller reader, the assignment page, the settings file
// "kiv2.ini", display names of the bindings, and the game pad through the joystick calls.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kControlsButtonCount = 10;
inline constexpr int kControlsNameSize = 11; // up to 10 characters and the terminator
inline constexpr const char* kSettingsFileName = "kiv2.ini";

extern uint32_t gKeyBindings[256];
extern uint32_t gButtonBindings[kControlsButtonCount];
extern int32_t gControllerKind; // 0 keyboard, 1 game pad
extern const char* gKeyNames[256];
extern uint8_t gBindableKeys[256];
extern const char* const gButtonNames[kControlsButtonCount];
extern char gKeyBindingNames[32][kControlsNameSize];
extern char gButtonBindingNames[32][kControlsNameSize];
extern int32_t gControllerChoiceCount;

extern int32_t gJoystickPresent;
extern uint32_t gJoystickId;
extern int32_t gJoystickButtonCount;
extern uint32_t gJoystickPollFlags;
extern uint32_t gJoystickFeatures;

struct JoystickFeature
{
    enum : uint32_t {
        StickRun = 1,
        PovHat = 2,
        RAxis = 4,
        ZAxis = 8,
    };
};

void Controls_Init();
uint32_t Controls_Poll(int port);
// 1 when the file was read, 0 when it could not be opened.
int16_t Controls_LoadSettings();
// While set (the default), what the settings file says that cannot be used is reported on stderr with its
// line number: unknown key or button names, unknown settings, lines that are no setting, overlong lines.
extern bool gControlsSettingsWarnings;
// 1 when written, 0 when the file could not be created.
int16_t Controls_SaveSettings();
// 2 a pad button was bound, 1 a key, -1 the action unbound (Backspace), -2 cancelled (Esc), 0 nothing.
int32_t Controls_WaitForBinding(uint32_t bits);
void Controls_Unbind(uint32_t bits, int32_t device);
uint32_t Controls_ActionFromName(const char* name);
int32_t Controls_KeyFromName(const char* name);
int32_t Controls_ButtonFromName(const char* name);
int16_t Controls_BindKeyByName(const char* name, uint32_t bits);
void Controls_BindButtonByName(const char* name, uint32_t bits);
// code: PadBit bit number counted from 1; device 0 key, 1 button, 2 button or else key. Null when empty.
const char* Controls_GetBindingName(int32_t code, int32_t device);
void Controls_BuildBindingNames();
int32_t Controls_ReadTypedChar();
void Controls_ResumeTyping();
void Controls_StopTyping();
// Copies a zero-terminated text for display into destination (destinationSize bytes, always terminated
// when the size is above 0): control codes 1-25 become the bound names, 26 and 27 glyphs 21 and 20,
// bytes 0xE0-0xFF the glyphs 0x00-0x1F. Returns the length written.
size_t Controls_FormatText(const char* source, char* destination, size_t destinationSize, uint8_t padFallback);

void Joystick_Init();
void Joystick_Poll(float* x, float* y, float* z, float* r, uint32_t* buttons);
void Joystick_ConfigureExtraAxes(float z, float r, int16_t hasZ, int16_t hasR);
void Joystick_AxesToButtons(float z, float r, uint32_t* buttons);
void Joystick_PollUnused();
