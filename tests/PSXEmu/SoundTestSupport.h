// Sound-library fixture: headless host with audio capture, a scratch directory for "sounds.dat", and banks made
// with the data kit.
#pragma once

#include "POS/SYS.h"
#include "PSXEmu/LIBSND.h"
#include "platform/host/headless.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SoundWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class SoundLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host_.SetQuantum(0);
        Host_Set(&host_);
        SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(0x1000)));
        dir_ = std::filesystem::temp_directory_path() / ("kiv_snd_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        // The error stack is the process's: what earlier tests pushed is not this test's complaint.
        while (SYS_ErrorStack.count > 0) {
            SYS_ErrorPop(nullptr, nullptr, nullptr, nullptr);
        }
        SndLibInit();
        ASSERT_TRUE(SND_IsRunning());
    }
    void TearDown() override
    {
        SndLibQuit();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(dir_);
        Host_Set(nullptr);
    }

    void WriteSounds() { ASSERT_TRUE(DataKit_WriteFile(dir_ / "sounds.dat", pool_.Bytes())); }

    // Opens the header and loads the body (both kept alive by the fixture); returns the slot.
    int LoadBank(std::vector<uint8_t> header, const std::vector<SoundBodyEntry>& entries)
    {
        headers_.push_back(std::move(header));
        bodies_.push_back(SoundBank_WriteBody(entries));
        const int slot = SndBankOpen(headers_.back().data(), uint32_t(headers_.back().size()));
        if (slot >= 0) {
            SndBankLoadSamples(bodies_.back().data(), uint32_t(bodies_.back().size()), slot);
        }
        return slot;
    }

    // Runs the library clock over ms of virtual time in 10 ms steps.
    void Run(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 10) {
            host_.Advance(10);
            SndTick();
        }
    }

    // Captured stereo 16-bit frames since the last clear.
    std::vector<int16_t> Capture() const
    {
        const std::vector<uint8_t> bytes = host_.AudioCapture();
        std::vector<int16_t> pcm(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        return pcm;
    }
    static double Rms(const std::vector<int16_t>& pcm, int channel, size_t fromFrame, size_t toFrame)
    {
        double sum = 0;
        size_t n = 0;
        for (size_t f = fromFrame; f < toFrame && f * 2 + 1 < pcm.size(); ++f, ++n) {
            const double v = pcm[f * 2 + channel];
            sum += v * v;
        }
        return n ? std::sqrt(sum / double(n)) : 0.0;
    }
    // Rising zero crossings per second of one channel over a frame range, at the output rate.
    static double Frequency(const std::vector<int16_t>& pcm, int channel, size_t fromFrame, size_t toFrame, double rate)
    {
        int crossings = 0;
        for (size_t f = fromFrame + 1; f < toFrame && f * 2 + 1 < pcm.size(); ++f) {
            if (pcm[(f - 1) * 2 + channel] < 0 && pcm[f * 2 + channel] >= 0) {
                ++crossings;
            }
        }
        return crossings * rate / double(toFrame - fromFrame);
    }
    int ActiveVoices() const
    {
        int n = 0;
        for (const SndVoice& v : gSndVoices) {
            n += v.state != kSndVoiceFree;
        }
        return n;
    }

    HeadlessHost host_;
    std::filesystem::path dir_;
    SoundPool pool_;
    std::vector<std::vector<uint8_t>> headers_;
    std::vector<std::vector<uint8_t>> bodies_;
};
