// The demo recorder: runs the engine on a scripted pad from a saved start and writes what it recorded as an
// attract file ("ATTR%04d.SAV": 'NxtP' 0, the quick-save block the demo starts from, and 'Demo' 1, the pad
// commands), then plays such a file back the way an attract demo starts, so the two runs can be compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The hero after one frame of a demo; a frame without a hero has present false.
struct DemoTraceRow
{
    int32_t frame = 0;
    bool present = false;
    int32_t x = 0, y = 0;
    int16_t motion = 0;
    bool facesLeft = false;

    bool operator==(const DemoTraceRow&) const = default;
};

struct DemoTake
{
    std::vector<uint8_t> block;      // 8,192 bytes, written by the engine at the start of the run
    std::vector<uint8_t> demo;       // the 'Demo' data: two words the player skips, then the commands
    std::vector<uint16_t> recorded;  // the recorded pad bits the engine read, one entry a frame
    std::vector<DemoTraceRow> trace; // the hero after each of those frames
};

// Changes to the place and steps frames until the engine stands there (false when it never does). Leaving the
// start level ends the front end's menu first, as starting a game does.
bool DemoRecorder_EnterPlace(int16_t level, int16_t path, int16_t camera, std::string* error);
// A dead hero keeps his death's mark, which keeps him from ever taking a step again: such a hero goes, so that
// the next placing makes a new one. False when he does not go.
bool DemoRecorder_DropDeadHero(std::string* error);
// Makes the hero as a new game does, at (x, y) in world units, and steps frames until he stands. artMissing
// tells a hero whose art lacks his sets from other failures.
bool DemoRecorder_PlaceHero(int16_t x, int16_t y, bool* artMissing, std::string* error);

// With the world as the demo should begin: the engine writes the block; the block is then loaded as an attract
// demo is, and the held pad bits are played one a frame through the engine's demo input while the pad words the
// engine read and the hero are recorded. The take's demo holds the recorded words, not the script.
bool DemoRecorder_Record(const std::vector<uint32_t>& held, DemoTake* out, std::string* error);
// Starts the demo of a take as the front end starts an attract demo (block into the quick-save block, the demo
// resident as 'Demo' 1, attract mode, quick load) and traces the hero until the demo has ended.
bool DemoRecorder_Play(const std::vector<uint8_t>& block, const std::vector<uint8_t>& demo,
                       std::vector<DemoTraceRow>* trace, std::string* error);

// The attract file of a take.
std::vector<uint8_t> DemoRecorder_AttractFile(const DemoTake& take);
// The two resources of an attract file; false when either is missing or the block is not 8,192 bytes.
bool DemoRecorder_ReadAttractFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* block,
                                  std::vector<uint8_t>* demo);
