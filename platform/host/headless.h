// Headless host: virtual clock with a hang guard, scripted input, dialog answers, drive table, lockstep workers,
// and capture of every shown frame and of the mixed audio. Used by the tests and by scripted runs.
//
// Input scripts (KIV_INPUT=file, or HeadlessHost::LoadScript) are text, one entry a line:
//
//     # a comment; blank lines are ignored
//     <when> <command> [arguments]
//
// <when> is a number of virtual milliseconds after the start ("1500"), "f<N>" for once N frames were shown
// ("f120"; the host's shown frames, or the frames of SetScriptFrameClock when one is set), or "now". Entries are released in their order: an entry waits until every earlier one was released.
// Commands:
//     down <key>, up <key>   key down / key up; "repeat <key>" is an auto-repeated key down
//     press <key>            key down, its typed character, key up
//     alt <key>              the same with Alt held (system keys)
//     type <text>            the rest of the line (UTF-8), typed character by character (CP850)
//     activate, deactivate   the application gains / loses the focus
//     close                  the window's close button
//     paint                  the window needs repainting
//     answer <button>        the next message box answers ok, cancel, yes, no, abort, retry, ignore or a number
//     message <msg> <wParam> <lParam>   a raw window message the desktop sends (numbers, 0x for hex)
// <key> is a letter or digit, a name (ENTER, ESC, BACKSPACE, TAB, SPACE, SHIFT, CTRL, ALT, CAPSLOCK, LEFT, RIGHT,
// UP, DOWN, HOME, END, PGUP, PGDN, INSERT, DELETE, F1..F12, NUMLOCK, SCROLL, NUM0..NUM9), or a virtual-key
// number. Names ignore case. Enter, Esc and Backspace type the characters 13, 27 and 8.
#pragma once

#include "platform/host/Host.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// When a scripted entry is released.
struct HeadlessWhen
{
    enum class Kind : uint8_t { Now, Time, Frame };
    Kind kind = Kind::Now;
    uint32_t value = 0;

    static HeadlessWhen AtMs(uint32_t ms) { return {Kind::Time, ms}; }
    static HeadlessWhen AtFrame(uint32_t frames) { return {Kind::Frame, frames}; }
};

struct HeadlessScriptItem
{
    enum class Kind : uint8_t { Event, Answer };
    Kind kind = Kind::Event;
    HeadlessWhen when;
    HostEvent event;
    int answer = 0;
};

class HeadlessHost;
// KIV_FRAMES on the headless host: at the frames-th shown frame, whatever the script still holds, that frame goes
// to shot (when not empty) and the window is closed, the program's quit question answered yes; a program that
// has not ended 600 frames later is ended.
void Headless_EndRunAt(HeadlessHost* host, uint64_t frames, const std::string& shot);

// Parses an input script; on failure returns false and says which line is wrong.
bool Headless_ParseScript(std::string_view text, std::vector<HeadlessScriptItem>& out, std::string* error);
// The set-1 scan code the headless keyboard reports for a virtual key.
uint32_t Headless_ScanCode(uint32_t vk);

// A copy of one shown frame, rows packed (pitch = width * bytes per pixel).
struct HeadlessFrame
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette; // 256 * 4 when 8 bits per pixel
    uint64_t hash = 0;            // FNV-1a of the pixels (and palette)

    // r, g, b of a pixel.
    void Rgb(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) const;
};

struct HeadlessMessageBox
{
    std::string text;
    std::string caption;
    unsigned type = 0;
    int answer = 0;
};

struct HeadlessJoystick
{
    bool capsOk = true;
    HostJoyCaps caps;
    std::vector<HostJoyState> frames; // state of read k (the last one repeats); empty: centred
    int failFromRead = -1;            // reads from this index on fail
};

class HeadlessHost : public Host
{
public:
    // Clock at 0x00100000 ms, quantum 1 us, lockstep workers, drive table from Host_DefaultDrive, and
    // "application active" as the first event (the stand-in takes events only once the window exists).
    HeadlessHost();

    uint32_t NowMs() override;
    void Idle(uint32_t sleepMs) override;
    bool NextEvent(HostEvent& e) override;
    void Show(const HostFrame& frame) override;
    void SetCursorVisible(bool visible) override;
    int ShowMessageBox(const char* text, const char* caption, unsigned type) override;
    bool ChooseFile(const char* title, const char* dir, const char* filter, char* out, size_t outSize) override;
    bool AudioOpen(const HostAudioFormat& format, HostAudioSource* source) override;
    void AudioClose() override;
    void AudioLock() override;
    void AudioUnlock() override;
    int JoyCount() override;
    bool JoyCaps(int id, HostJoyCaps& caps) override;
    bool JoyRead(int id, HostJoyState& state) override;
    HostDrive Drive(char letter) override;
    bool LockstepThreads() override;

    // Clock, counted in microseconds and read in milliseconds. Time passes when the program waits: Sleep and
    // the other waits advance it by max(ms, quantum). A read or poll advances it only by the quantum, so a
    // frame's work takes next to no virtual time and a busy-poll still ends.
    void SetClock(uint32_t ms); // also the origin of scripted times
    uint32_t Clock() const;     // without advancing
    uint64_t ClockUs() const;
    void Advance(uint32_t ms);
    void SetQuantum(uint32_t ms);
    void SetQuantumUs(uint32_t us);
    // Reads and polls in a row without an event, a shown frame or a dialog, before the run is called hung.
    void SetHangLimit(uint64_t reads);
    // What a hang does (default: message to stderr and abort).
    void SetHangHandler(std::function<void(const char* message)> handler);

    // Input.
    void Queue(const HostEvent& e, HeadlessWhen when = {});
    void KeyDown(uint32_t vk, HeadlessWhen when = {}, bool repeat = false, bool alt = false);
    void KeyUp(uint32_t vk, HeadlessWhen when = {}, bool alt = false);
    // Key down, the key's typed character (if any: letters, digits, space, Enter, Esc, Backspace, Tab), key up.
    void Press(uint32_t vk, HeadlessWhen when = {}, bool alt = false);
    // Types CP850 text: each character as key down, character, key up (Shift around capitals).
    void Type(std::string_view cp850, HeadlessWhen when = {});
    void Activate(bool active, HeadlessWhen when = {});
    void Close(HeadlessWhen when = {});
    // The close button now, ahead of the script: the entries not yet released are dropped, since the run ends.
    void CloseNow();
    void Paint(HeadlessWhen when = {});
    void Message(uint32_t message, uintptr_t wParam, intptr_t lParam, HeadlessWhen when = {});
    bool LoadScript(std::string_view text, std::string* error);
    // What "f<N>" entries count: the program's own frame counter instead of every shown frame (a program may show
    // frames it does not count, as a movie's). Read under the host's lock, so it must not call the host.
    void SetScriptFrameClock(std::function<uint64_t()> clock);
    size_t PendingInput() const;

    // Dialogs. Without a queued answer a box answers its default button; the file dialog cancels.
    void QueueAnswer(int button, HeadlessWhen when = {});
    void QueueFileChoice(std::optional<std::string> hostPath);
    std::vector<HeadlessMessageBox> MessageBoxes() const;

    // Drives 'C'..'Z'.
    void SetDrive(char letter, unsigned type, std::string root);

    void SetLockstep(bool lockstep);

    // Frames.
    uint64_t FrameCount() const;
    std::vector<uint64_t> FrameHashes() const;
    // The most recent frames kept as copies (default 4).
    void SetKeepFrames(size_t n);
    std::vector<HeadlessFrame> Frames() const;
    std::optional<HeadlessFrame> LastFrame() const;
    // Called after each shown frame with the count so far (outside the host's lock).
    void SetFrameHook(std::function<void(uint64_t count)> hook);
    bool WriteBmp(const char* path) const;
    bool CursorVisible() const;

    // Audio: while open, the elapsed frames are pulled from the source as the clock advances.
    bool AudioIsOpen() const;
    HostAudioFormat AudioFormatOpened() const;
    std::vector<uint8_t> AudioCapture() const;
    void ClearAudioCapture();
    // Off: the audio is still mixed as the clock advances, but not kept (for runs that never look at it).
    void SetAudioCapture(bool keep);

    // Joysticks: ids 0..n-1; JoyCount is max(count, devices).
    void SetJoysticks(std::vector<HeadlessJoystick> devices);
    void SetJoyCount(int count);
    int JoyReads(int id) const;

private:
    void AdvanceLocked(uint64_t us);
    void PollLocked(std::unique_lock<std::mutex>& lock);
    void ProgressLocked() { idleReads_ = 0; }
    void ReleaseDueLocked();
    bool DueLocked(const HeadlessWhen& w) const;
    void PullAudio(std::unique_lock<std::mutex>& lock);
    void QueueItem(HeadlessScriptItem item);
    uint32_t NowMsLocked() const { return uint32_t(clockUs_ / 1000); }

    mutable std::mutex mutex_;
    uint64_t clockUs_ = uint64_t(0x00100000) * 1000;
    uint64_t originUs_ = uint64_t(0x00100000) * 1000;
    uint64_t quantumUs_ = 1;
    uint64_t shownAtUs_ = uint64_t(0x00100000) * 1000; // virtual time of the last shown frame (or the start)
    static constexpr uint64_t kStallUs = 5000000;
    static constexpr uint64_t kPacedFrameUs = 33333;
    uint64_t idleReads_ = 0;
    uint64_t hangLimit_ = 2000000;
    std::function<void(const char*)> hangHandler_;

    std::deque<HeadlessScriptItem> pending_;
    std::deque<HostEvent> ready_;
    std::deque<int> answers_;
    std::deque<std::optional<std::string>> fileChoices_;
    std::vector<HeadlessMessageBox> boxes_;

    HostDrive drives_[26];
    bool lockstep_ = true;
    bool cursorVisible_ = true;

    uint64_t frameCount_ = 0;
    std::vector<uint64_t> frameHashes_;
    std::deque<HeadlessFrame> frames_;
    size_t keepFrames_ = 4;
    std::function<void(uint64_t)> frameHook_;
    std::function<uint64_t()> scriptFrameClock_;

    std::recursive_mutex audioMutex_;
    HostAudioSource* audioSource_ = nullptr;
    HostAudioFormat audioFormat_;
    uint64_t audioStartUs_ = 0;
    uint64_t audioPulled_ = 0;
    std::vector<uint8_t> audioMix_;
    std::vector<uint8_t> audioCapture_;
    bool captureAudio_ = true;

    std::vector<HeadlessJoystick> joys_;
    std::vector<int> joyReads_;
    int joyCount_ = 0;
};

Host* Host_CreateHeadless();
