// Builds 'Anim' data from drawn frames: sets placed first at their fixed offsets, images and frame records around.
#include "tools/mksample/SampleAnimFile.h"

#include "PSXEmu/ByteReader.h"
#include "engine/resources/ResourceHeader.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <algorithm>
#include <map>

namespace {

// Always returns false, so a failing caller can set the message and leave in one return statement;
// with a null error the message is dropped.
bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Decoded rows as the frame decoders produce them.
std::vector<uint8_t> PackRows(const SampleCanvas& c, int bitsPerPixel, const std::vector<uint16_t>& palette)
{
    const size_t rowBytes = FrameCodec_RowBytes(c.Width(), bitsPerPixel);
    // Zeroed because the 4-bit case ORs two pixels into one byte; bytes of a row that no pixel
    // reaches stay 0.
    std::vector<uint8_t> rows(rowBytes * size_t(c.Height()), 0);
    for (int y = 0; y < c.Height(); ++y) {
        uint8_t* row = rows.data() + size_t(y) * rowBytes;
        const uint8_t* from = c.Pixels().data() + size_t(y) * size_t(c.Width());
        if (bitsPerPixel == 8) {
            std::copy_n(from, c.Width(), row);
            continue;
        }
        for (int x = 0; x < c.Width(); ++x) {
            const uint8_t v = from[x];
            if (bitsPerPixel == 4) {
                // The even pixel takes the low half and the odd one the high half: 3 followed by
                // 10 gives 0xA3. Entries above 15 keep just their low four bits.
                row[x / 2] |= uint8_t((v & 15) << ((x & 1) * 4));
            } else if (bitsPerPixel == 8) {
                row[x] = v;
            } else {
                // Entry 0 and entries past the palette's end become colour 0. The colour is stored
                // low byte first, so 0x1234 becomes 34 12.
                const uint16_t colour = v != 0 && v < palette.size() ? palette[v] : 0;
                row[2 * x] = uint8_t(colour);
                row[2 * x + 1] = uint8_t(colour >> 8);
            }
        }
    }
    return rows;
}

AnimWriterFrame FrameRecord(const ArtFrame& f, uint32_t image)
{
    AnimWriterFrame out;
    out.image = image;
    int left, top, right, bottom;
    // A canvas with nothing drawn has no bounds; its box then shrinks to the canvas's top left, so
    // all three points equal the origin.
    if (!f.canvas.Bounds(&left, &top, &right, &bottom)) {
        left = top = right = bottom = 0;
    }
    // Draw offset, then the corners of the bounding box.
    out.points = {f.origin,
                  {int16_t(f.origin.x + left), int16_t(f.origin.y + top)},
                  {int16_t(f.origin.x + right), int16_t(f.origin.y + bottom)}};
    out.events = f.events;
    return out;
}

} // namespace

// Reserves all the sets, adds the palette, then stores images and fills the sets in. The result
// reaches out at the very end, so a failed build leaves it as it was.
bool SampleAnim_Build(const ArtAnim& art, std::vector<uint8_t>* out, std::string* error)
{
    AnimWriter w;
    // Every set is placed first so that images and frame records go around them.
    for (const ArtSet& s : art.sets) {
        if (s.frames.empty() || !w.ReserveSet(s.offset, uint16_t(s.frames.size()))) {
            return Fail(error, art.name + ": no room for the frame set at " + std::to_string(s.offset));
        }
    }
    // At 16 bits PackRows has already put the colours into the pixels, so the images are added
    // with palette offset 0.
    const uint32_t paletteAt = art.bitsPerPixel == 16 ? 0 : w.AddPalette(art.palette);
    // Kept across all sets, so a picture used in two sets is stored once.
    std::map<std::string, uint32_t> images;
    for (const ArtSet& s : art.sets) {
        std::vector<AnimWriterFrame> frames;
        for (const ArtFrame& f : s.frames) {
            std::vector<uint8_t> rows = PackRows(f.canvas, art.bitsPerPixel, art.palette);
            std::string key(rows.begin(), rows.end());
            // The size belongs in the key because the bytes alone can agree: a blank 8 by 4
            // picture and a blank 4 by 8 one may both pack to 32 zeros.
            key += std::to_string(f.canvas.Width()) + "x" + std::to_string(f.canvas.Height());
            auto found = images.find(key);
            // 0 stands for no image, both for a picture not met before and for an AddImage that
            // failed.
            uint32_t image = found != images.end() ? found->second : 0;
            if (!image) {
                image = w.AddImage(paletteAt, f.canvas.Width(), f.canvas.Height(), art.bitsPerPixel, art.kind, rows);
                if (!image) {
                    return Fail(error, art.name + ": a frame of set " + std::to_string(s.offset) +
                                           " does not fit its compression kind");
                }
                images.emplace(std::move(key), image);
            }
            // Records are made per frame even where the image is shared, since the origin and
            // events may differ.
            frames.push_back(FrameRecord(f, image));
        }
        if (!w.AddSet(s.offset, s.delay, 0, s.loop, frames)) {
            return Fail(error, art.name + ": frame set " + std::to_string(s.offset) + " was not written");
        }
    }
    *out = w.Bytes();
    return true;
}

// Nothing is added to out when the build fails.
bool SampleAnim_AddFile(SampleFiles* out, const char* fileName, uint32_t id, const ArtAnim& art, std::string* error)
{
    std::vector<uint8_t> data;
    if (!SampleAnim_Build(art, &data, error)) {
        return false;
    }
    ResourceFileWriter file;
    file.Add("Anim", id, data);
    out->push_back({fileName, file.Bytes()});
    return true;
}

bool SampleAnim_CopyChunks(const SampleFiles& files, const char* name, ResourceFileWriter* bundle,
                           const char* bundleName, std::string* error)
{
    for (const SampleFile& f : files) {
        if (f.name != name) {
            continue;
        }
        ByteReader in(f.bytes.data(), f.bytes.size());
        while (in.Has(16)) {
            const uint32_t size = in.U32();
            in.Skip(4);
            const uint32_t type = in.U32(), id = in.U32();
            // The size counts the 16-byte header, so a smaller one would wrap round in size - 16.
            // The end marker itself is not copied.
            if (type == ResourceType_Make("End!") || size < 16 || !in.Has(size - 16)) {
                break;
            }
            // Passes on the body without its header: a chunk of size 48 gives 32 bytes.
            bundle->Add(type, id, std::vector<uint8_t>(in.Here(), in.Here() + (size - 16)));
            in.Skip(size - 16);
        }
        return true;
    }
    return Fail(error, std::string(bundleName) + " needs " + name);
}
