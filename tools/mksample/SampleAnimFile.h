// Sprite art as it goes into an 'Anim' resource: frames drawn on canvases, frame sets at the offsets their users
// name, one palette; built with the data kit's AnimWriter.
#pragma once

#include "engine/render/FrameCodec.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>
#include <vector>

class ResourceFileWriter;

struct ArtFrame
{
    SampleCanvas canvas;
    AnimWriterPoint origin; // where the canvas's top left lies from the owner's position
    // Each event: callback index, then its argument words.
    std::vector<std::vector<uint32_t>> events = {};
};

struct ArtSet
{
    uint32_t offset;
    uint16_t delay;
    bool loop;
    std::vector<ArtFrame> frames;
};

struct ArtAnim
{
    std::string name;
    int bitsPerPixel;
    FrameCompression kind;
    std::vector<uint16_t> palette; // at 16 bits not stored: the pixels take these colours
    std::vector<ArtSet> sets;
};

// The 'Anim' data; equal pictures share one image. False with a message when a set cannot be placed or a frame
// does not fit its compression kind.
bool SampleAnim_Build(const ArtAnim& art, std::vector<uint8_t>* out, std::string* error);
// A resource file holding the animation as 'Anim' id.
bool SampleAnim_AddFile(SampleFiles* out, const char* fileName, uint32_t id, const ArtAnim& art, std::string* error);
// Adds every chunk of the resource file `name` in files to bundle, for a bundle that carries art made for another
// file; false with "<bundle> needs <name>" when files hold no such file.
bool SampleAnim_CopyChunks(const SampleFiles& files, const char* name, ResourceFileWriter* bundle,
                           const char* bundleName, std::string* error);
