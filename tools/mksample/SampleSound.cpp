// The sample world's sound: one pool of synthesised samples, the shared and the two level banks over it, and the
// sequence bundles of the start and mines levels.
#include "tools/mksample/SampleSound.h"

#include "engine/resources/ResourceHeap.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/LevelInfo.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SoundWriter.h"
#include "tools/mksample/SampleSoundMusic.h"
#include "tools/mksample/SampleSoundSynth.h"

#include <map>
#include <utility>

namespace {

// Level banks take library slot 0, where the change sound plays; the shared bank sits beside them.
constexpr uint32_t kLevelBankSlot = 0;
constexpr uint32_t kSharedBankSlot = 1;

enum class Shape { OneShot, Held, Gusty };

struct ToneDef
{
    SampleSample sample;
    uint8_t lowKey;
    uint8_t highKey;
    uint8_t centre; // 0: the sample's own pitch
    uint8_t volume;
    uint8_t priority;
    Shape shape;
};

struct ProgramDef
{
    int program;
    std::vector<ToneDef> tones;
};

constexpr uint8_t kEffect = 12;
constexpr uint8_t kVoice = 14;
constexpr uint8_t kTune = 4;

// Each effect program splits its keys so that every note the effect rows play stays within about an octave of
// the sample's pitch: the library cannot raise a voice much more than that.
const ProgramDef kChange = {0,
                            {{SampleSample::Whoosh, 0, 47, 36, 127, kEffect, Shape::OneShot},
                             {SampleSample::Tick, 48, 127, 72, 110, kEffect, Shape::OneShot}}};
const ProgramDef kMenu = {1,
                          {{SampleSample::Chime, 0, 69, 53, 127, kEffect, Shape::OneShot},
                           {SampleSample::Chime, 70, 127, 86, 127, kEffect, Shape::OneShot}}};
const ProgramDef kSteps = {3,
                           {{SampleSample::Scuff, 0, 47, 37, 127, kEffect, Shape::OneShot},
                            {SampleSample::Step, 48, 127, 60, 127, kEffect, Shape::OneShot}}};
const ProgramDef kKnocks = {6,
                            {{SampleSample::Knock, 0, 60, 53, 127, kEffect, Shape::OneShot},
                             {SampleSample::Knock, 61, 127, 72, 127, kEffect, Shape::OneShot}}};
// A dull knock for the menu effects of program 2.
const ProgramDef kThud = {2,
                          {{SampleSample::Knock, 0, 50, 38, 127, kEffect, Shape::OneShot},
                           {SampleSample::Knock, 51, 127, 64, 127, kEffect, Shape::OneShot}}};
const ProgramDef kStar = {7,
                          {{SampleSample::Sparkle, 0, 50, 36, 127, kEffect, Shape::OneShot},
                           {SampleSample::Sparkle, 51, 127, 66, 127, kEffect, Shape::OneShot}}};
const ProgramDef kZaps = {9,
                          {{SampleSample::Zap, 0, 47, 40, 127, kEffect, Shape::OneShot},
                           {SampleSample::Zap, 48, 127, 75, 127, kEffect, Shape::OneShot}}};
const ProgramDef kMetal = {10,
                           {{SampleSample::Swell, 0, 39, 35, 127, kEffect, Shape::OneShot},
                            {SampleSample::Whirr, 40, 41, 40, 110, kEffect, Shape::Held},
                            {SampleSample::Clank, 42, 42, 54, 127, kEffect, Shape::OneShot},
                            {SampleSample::Swell, 43, 47, 35, 127, kEffect, Shape::OneShot},
                            {SampleSample::Clank, 48, 127, 64, 127, kEffect, Shape::OneShot}}};
// The mines' electric program: zaps, the wall's kill, its crackle and its buzz (a higher crackle).
const ProgramDef kElectric = {2,
                              {{SampleSample::Zap, 0, 38, 40, 127, kEffect, Shape::OneShot},
                               {SampleSample::Crackle, 39, 47, 45, 127, kEffect, Shape::OneShot},
                               {SampleSample::Crackle, 48, 127, 52, 100, kEffect, Shape::OneShot}}};
// The spark lights: a crackle that starts the hum, and the hum.
const ProgramDef kSparkHum = {18,
                              {{SampleSample::Crackle, 0, 43, 40, 110, kEffect, Shape::OneShot},
                               {SampleSample::Buzz, 44, 127, 50, 90, kEffect, Shape::Held}}};
// The hero's two voices: each stretch of keys is one vowel, a few semitones either side of its pitch.
const ProgramDef kVoiceLow = {23,
                              {{SampleSample::VoiceO, 0, 52, 50, 127, kVoice, Shape::OneShot},
                               {SampleSample::VoiceI, 53, 62, 60, 127, kVoice, Shape::OneShot},
                               {SampleSample::VoiceA, 63, 67, 65, 127, kVoice, Shape::OneShot},
                               {SampleSample::VoiceE, 68, 127, 70, 127, kVoice, Shape::OneShot}}};
const ProgramDef kVoiceHigh = {24,
                               {{SampleSample::VoiceA, 0, 57, 57, 127, kVoice, Shape::OneShot},
                                {SampleSample::VoiceE, 58, 60, 59, 127, kVoice, Shape::OneShot},
                                {SampleSample::VoiceO, 61, 63, 62, 127, kVoice, Shape::OneShot},
                                {SampleSample::VoiceU, 64, 127, 65, 127, kVoice, Shape::OneShot}}};
// The guard dog: barks around its bark rows' notes, growls and snores on the growl and snore notes.
const ProgramDef kDog = {12,
                         {{SampleSample::Bark, 0, 40, 40, 127, kEffect, Shape::OneShot},
                          {SampleSample::Growl, 41, 41, 41, 127, kEffect, Shape::OneShot},
                          {SampleSample::Bark, 42, 46, 44, 127, kEffect, Shape::OneShot},
                          {SampleSample::Growl, 47, 49, 48, 110, kEffect, Shape::OneShot},
                          {SampleSample::Bark, 50, 127, 60, 100, kEffect, Shape::OneShot}}};
// The skellions' voice (program 5): their notes 60-68 spread over two growls.
const ProgramDef kSkellion = {5,
                              {{SampleSample::Snarl, 0, 63, 61, 127, kEffect, Shape::OneShot},
                               {SampleSample::Snarl, 64, 127, 66, 127, kEffect, Shape::OneShot}}};
// The guards' voice (program 25): their words, notes 37-68, spoken low and gruff by the vowels pitched down.
const ProgramDef kGuardVoice = {25,
                                {{SampleSample::Growl, 0, 45, 44, 110, kVoice, Shape::OneShot},
                                 {SampleSample::VoiceO, 46, 60, 66, 127, kVoice, Shape::OneShot},
                                 {SampleSample::VoiceA, 61, 64, 70, 127, kVoice, Shape::OneShot},
                                 {SampleSample::VoiceU, 65, 127, 74, 127, kVoice, Shape::OneShot}}};
// The executive (program 8): a heavy footfall on note 36, and its words on notes 60-71 as the voice blips an
// octave down, each stretch of keys one vowel.
const ProgramDef kExecutive = {8,
                               {{SampleSample::Knock, 0, 47, 31, 127, kEffect, Shape::OneShot},
                                {SampleSample::VoiceO, 48, 62, 73, 127, kVoice, Shape::OneShot},
                                {SampleSample::VoiceA, 63, 66, 76, 127, kVoice, Shape::OneShot},
                                {SampleSample::VoiceE, 67, 69, 79, 127, kVoice, Shape::OneShot},
                                {SampleSample::VoiceU, 70, 127, 82, 127, kVoice, Shape::OneShot}}};
// The slap of the Zubble's tongue and its bites (program 4), heard in the works.
const ProgramDef kZubbleLash = {4, {{SampleSample::Snarl, 0, 127, 66, 127, kEffect, Shape::OneShot}}};
// The tunes' instruments, at their true pitch.
const ProgramDef kPluck = {kSampleProgramPluck, {{SampleSample::Pluck, 0, 127, 0, 110, kTune, Shape::OneShot}}};
const ProgramDef kDrone = {kSampleProgramDrone, {{SampleSample::Drone, 0, 127, 0, 100, kTune, Shape::Held}}};
const ProgramDef kBell = {kSampleProgramBell, {{SampleSample::Chime, 0, 127, 0, 90, kTune, Shape::OneShot}}};
const ProgramDef kWind = {kSampleProgramWind, {{SampleSample::Wind, 0, 127, 0, 110, kTune, Shape::Gusty}}};
const ProgramDef kHum = {kSampleProgramHum, {{SampleSample::Hum, 0, 127, 0, 100, kTune, Shape::Held}}};

const std::vector<ProgramDef> kStartBank = {kChange,   kMenu,      kThud,  kStar,  kZaps, kMetal,
                                            kVoiceLow, kVoiceHigh, kPluck, kDrone, kBell, kHum};
// Stones and spirits: the rolling ball and the rocks' crash (11), the rock fall's rumble (48), the
// ghost trap's beacon (19).
const ProgramDef kStones = {11,
                            {{SampleSample::Rumble, 0, 47, 36, 127, kEffect, Shape::OneShot},
                             {SampleSample::Rubble, 48, 127, 60, 127, kEffect, Shape::OneShot}}};
const ProgramDef kRockFall = {48, {{SampleSample::Rumble, 0, 127, 40, 110, kEffect, Shape::OneShot}}};
const ProgramDef kSpirit = {19,
                            {{SampleSample::Wail, 0, 47, 36, 110, kEffect, Shape::OneShot},
                             {SampleSample::Wail, 48, 127, 60, 110, kEffect, Shape::OneShot}}};
const std::vector<ProgramDef> kMinesBank = {kChange, kSteps, kKnocks, kZaps, kMetal, kVoiceLow, kVoiceHigh,
                                            kPluck,  kDrone, kBell,   kWind, kHum,   kDog,      kSkellion,
                                            kElectric, kSparkHum, kStones, kRockFall};
// Program 1 of the works: the Zubble's snores on notes 36-37, the flying guards' wing beats on 48-50 and their
// steps above; the guards' grenade throw is program 39 and their voice program 25.
const ProgramDef kGuardMoves = {1,
                                {{SampleSample::Growl, 0, 40, 36, 90, kEffect, Shape::OneShot},
                                 {SampleSample::Whoosh, 41, 52, 50, 100, kEffect, Shape::OneShot},
                                 {SampleSample::Step, 53, 127, 58, 120, kEffect, Shape::OneShot}}};
const ProgramDef kGuardThrow = {39, {{SampleSample::Clank, 0, 127, 60, 110, kEffect, Shape::OneShot}}};
// A fire's crackle (program 34), held while the one burning fire that owns it burns.
const ProgramDef kFire = {34, {{SampleSample::Crackle, 0, 127, 61, 100, kEffect, Shape::Held}}};
const std::vector<ProgramDef> kWorksBank = {kChange, kSteps,    kKnocks, kZaps,    kMetal,      kVoiceLow,
                                            kVoiceHigh, kPluck, kDrone,  kBell,    kWind,       kHum,
                                            kDog,    kSkellion, kGuardMoves, kGuardVoice, kGuardThrow, kExecutive,
                                            kZubbleLash, kElectric, kSparkHum, kStones, kRockFall, kSpirit, kFire};
// Nothing in the game plays the shared bank by number; it carries the chant and the bell.
const std::vector<ProgramDef> kSharedBank = {{0, kHum.tones}, {1, kBell.tones}};

const std::vector<int16_t> kStartRows = {
    SeqId::OptionsAmbience, SeqId::Ohm, SeqId::SkellionRally, 134, 135, 136, 138, 139};
const std::vector<int16_t> kMinesRows = {
    SeqId::MinesAmbience, 128, 129, 130, 131, 132, 133, 140, 141, 142, SeqId::TessukOhm, SeqId::Oops, SeqId::StopIt,
    SeqId::GrelBomb, SeqId::GrelBomb2};

struct Bank
{
    std::vector<uint8_t> header;
    std::vector<uint8_t> body;
};

Bank MakeBank(uint32_t slot, const std::vector<ProgramDef>& programs, const std::vector<SoundBodyEntry>& pool)
{
    std::map<SampleSample, int16_t> numbers; // sample number (from 1) within this bank
    std::vector<SoundBodyEntry> body;
    std::vector<SoundToneSpec> tones;
    for (size_t block = 0; block < programs.size(); ++block) {
        const ProgramDef& p = programs[block];
        for (size_t k = 0; k < p.tones.size(); ++k) {
            const ToneDef& t = p.tones[k];
            auto found = numbers.find(t.sample);
            if (found == numbers.end()) {
                body.push_back(pool[size_t(t.sample)]);
                found = numbers.emplace(t.sample, int16_t(body.size())).first;
            }
            const SampleSampleInfo info = SampleSynth_Info(t.sample);
            SoundToneSpec spec;
            spec.block = int(block);
            spec.position = int(k);
            spec.priority = t.priority;
            spec.volume = t.volume;
            spec.centreNote = t.centre ? t.centre : info.note;
            spec.fine = t.centre ? 0 : info.fine;
            spec.lowKey = t.lowKey;
            spec.highKey = t.highKey;
            spec.program = int16_t(p.program);
            spec.sampleNumber = found->second;
            if (t.shape == Shape::Held) {
                SoundEnvelope_Words(250, 0, 16, 600, &spec.w1, &spec.w2);
            } else if (t.shape == Shape::Gusty) {
                SoundEnvelope_Words(400, 0, 16, 800, &spec.w1, &spec.w2);
            }
            tones.push_back(spec);
        }
    }
    return {SoundBank_WriteHeader(slot, uint16_t(programs.size()), uint16_t(body.size()), tones),
            SoundBank_WriteBody(body)};
}

bool MakeBundle(const std::vector<int16_t>& rows, std::vector<uint8_t>* out, std::string* error)
{
    ResourceFileWriter bundle;
    for (int16_t row : rows) {
        const std::vector<uint8_t> seq = SampleMusic_Sequence(row);
        if (seq.empty()) {
            if (error) {
                *error = "no sequence for row " + std::to_string(row);
            }
            return false;
        }
        bundle.Add("Seq ", uint32_t(ResourceId_FromName(gSequenceTableRows[row].fileName)), seq);
    }
    *out = bundle.Bytes();
    return true;
}

void AddBank(SampleFiles* files, const SoundBankEntry& entry, Bank bank)
{
    files->push_back({entry.headerFile, std::move(bank.header)});
    files->push_back({entry.bodyFile, std::move(bank.body)});
}

} // namespace

bool SampleSound_Build(SampleSoundSet* out, std::string* error)
{
    if (!out) {
        return false;
    }
    *out = SampleSoundSet{};
    SoundPool pool;
    std::vector<SoundBodyEntry> entries;
    for (int i = 0; i < kSampleSampleCount; ++i) {
        const auto id = SampleSample(i);
        entries.push_back(pool.Add(SampleSynth_Make(id), SampleSynth_Info(id).loops));
    }
    out->soundsDat = pool.Bytes();

    std::vector<uint8_t> startBundle, minesBundle;
    if (!MakeBundle(kStartRows, &startBundle, error) || !MakeBundle(kMinesRows, &minesBundle, error)) {
        return false;
    }
    // The shared bank opens at whichever level loads first, so every archive carries it.
    for (SampleFiles* files : {&out->startLevel, &out->mines, &out->works, &out->depot, &out->brewery}) {
        AddBank(files, gSharedBank, MakeBank(kSharedBankSlot, kSharedBank, entries));
    }
    AddBank(&out->startLevel, kLevelInfo[0].soundBanks[0], MakeBank(kLevelBankSlot, kStartBank, entries));
    out->startLevel.push_back({kLevelInfo[0].sequenceBundle, std::move(startBundle)});
    AddBank(&out->mines, kLevelInfo[1].soundBanks[0], MakeBank(kLevelBankSlot, kMinesBank, entries));
    // The works level plays the mines' programs with the guards', the executive's, the Zubble's and the stones',
    // and the mines' tunes under its own file names.
    AddBank(&out->works, kLevelInfo[2].soundBanks[0], MakeBank(kLevelBankSlot, kWorksBank, entries));
    out->works.push_back({kLevelInfo[2].sequenceBundle, minesBundle});
    // The depot and the brewery's end play the mines' sounds and tunes under their own names.
    // Level 12 plays the depot's paths from its archive, under names of its own.
    for (const auto& [level, files] :
         {std::pair{5, &out->depot}, std::pair{12, &out->depot}, std::pair{10, &out->brewery}}) {
        AddBank(files, kLevelInfo[level].soundBanks[0], MakeBank(kLevelBankSlot, kMinesBank, entries));
        files->push_back({kLevelInfo[level].sequenceBundle, minesBundle});
    }
    out->mines.push_back({kLevelInfo[1].sequenceBundle, std::move(minesBundle)});
    return true;
}
