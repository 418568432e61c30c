// Synthesised samples of the sample world: effects, voices and the instruments of its little tunes (44,100 Hz).
#pragma once

#include <cstdint>
#include <vector>

enum class SampleSample : int {
    Whoosh,  // the level change: a noise sweep over a low tone
    Tick,    // a short click for ticking counters
    Chime,   // the menu tick and the tunes' bell
    Sparkle, // the star of a page change
    Zap,     // a falling electric sweep
    Swell,   // a low chord that grows
    Clank,   // metal on metal
    Scuff,   // a soft foot scrape
    Step,    // a footstep
    Knock,   // a wooden knock
    VoiceA,  // five formant blips, one vowel each, for the voices
    VoiceE,
    VoiceI,
    VoiceO,
    VoiceU,
    Drone, // looping: a low tone and its fifth
    Hum,   // looping: a hummed "om"
    Wind,  // looping: gusts of filtered noise
    Pluck, // a plucked string
    Bark,  // a dog's bark: a falling voiced yelp through a throat resonance
    Growl, // a low rattling growl
    Snarl, // a beast's throaty snarl
    Crackle, // electric crackle: a burst of sharp clicks
    Buzz,    // looping: a mains buzz with a rasp
    Whirr,   // looping: a drill's grinding whirr
    Rumble, // stone rolling on stone: low noise throbbing with the turns
    Rubble, // rocks breaking: a thud and a spray of clatter
    Wail,   // a spirit's call: a hollow tone wavering up and down
    Count,
};

inline constexpr int kSampleSampleCount = int(SampleSample::Count);

struct SampleSampleInfo
{
    bool loops;
    // The pitch the sample sounds at, as a key and 1/128 semitones above it (for the tunes' instruments).
    uint8_t note;
    uint8_t fine;
};

SampleSampleInfo SampleSynth_Info(SampleSample id);
std::vector<int16_t> SampleSynth_Make(SampleSample id);
