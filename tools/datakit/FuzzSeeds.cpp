// Seeds of the newer fuzz targets: good data from the writers and one of each kind of damage the readers refuse.
#include "tools/datakit/FuzzSeeds.h"

#include <algorithm>

#include "PSXEmu/ByteReader.h"
#include "engine/resources/LvlArchive.h"
#include "engine/world/MapRecordType.h"
#include "engine/core/ObjectType.h"
#include "engine/state/QuikSave.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/SoundTables.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/DiscStreamWriter.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ForegroundWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SaveBlockWriter.h"
#include "tools/datakit/SoundWriter.h"

namespace {

// Fills n bytes that step by 7 from seed and wrap at 256: Pattern(3, 1) gives 1, 8, 15. As 7 is
// odd, the bytes repeat only after 256. Chunks built with different seeds start with different
// bytes, so a test can tell one payload from another.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = uint8_t(seed + i * 7);
    }
    return v;
}

// Takes a by value so that b is appended to a private copy. The seed builders pass the target's
// selector byte in braces as a, and such a list makes a one-byte vector holding that value, not a
// vector of that size.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- fuzz_palette: the size selector, then the 'Palt' data ----

std::vector<uint8_t> Palette(uint8_t selector, uint32_t count, uint32_t colours)
{
    ByteWriter w;
    w.U8(selector).U32(count);
    for (uint32_t i = 0; i < colours; ++i) {
        // The step adds one to each 5-bit colour field, and the mask keeps the low 16 bits once
        // the sum passes them: index 59 gives 66459, stored as 923.
        w.U16((i * 0x0421 + 0x1000) & 0xFFFF);
    }
    return w.Bytes();
}

std::vector<FuzzSeed> PaletteSeeds()
{
    // The selector's low two bits hold the size number and bit 2 asks for the tint, so 2 | 1 << 2
    // is 6. The cut seed declares 256 colours but holds 100, and size number 3 stands for no slot
    // size.
    return {{"colours_16", Palette(0, 16, 16)},
            {"colours_64", Palette(1, 64, 64)},
            {"colours_256_tinted", Palette(2 | 1 << 2, 256, 256)},
            {"cut_256", Palette(2, 256, 100)},
            {"no_slot_size", Palette(3, 16, 16)}};
}

// ---- fuzz_quik_save: the start of the block (the target adds the zeros) ----

std::vector<uint8_t> Trimmed(std::vector<uint8_t> block)
{
    while (!block.empty() && block.back() == 0) {
        block.pop_back();
    }
    return block;
}

std::vector<FuzzSeed> QuikSaveSeeds()
{
    std::vector<FuzzSeed> seeds;
    SaveBlockDesc good;
    good.level = 1;
    good.path = 2;
    good.camera = 1;
    good.nextObjectId = 40;
    good.frameCounter = 900;
    good.tessuksRescued = 3;
    good.switches = {1, 0, 1, 1};
    ByteWriter selector;
    // The object's own data, 12 bytes: two s32, then two 16-bit values.
    selector.S32(7).S32(-30).S16(2).U16(0);
    good.objects = {SaveBlockWriter_Record(uint16_t(ObjectType::EndingSelector), selector.Bytes())};
    good.recordWords = {0x0003, 0x0100};
    seeds.push_back({"ending_selector", Trimmed(SaveBlockWriter_Write(good))});
    // Each damaged block is a copy of the finished good one with a single change, so a refusal can
    // only come from that change. Fields added to good belong above this line, or the copies made
    // earlier would lack them.
    SaveBlockDesc place = good;
    place.level = 40;
    seeds.push_back({"bad_place", Trimmed(SaveBlockWriter_Write(place))});
    SaveBlockDesc rescue = good;
    // The count itself is the first index past the last counter. The seed's name spells the number
    // out, so it has to follow when the count changes.
    rescue.rescueIndex = kRescueCounterCount;
    seeds.push_back({"rescue_index_21", Trimmed(SaveBlockWriter_Write(rescue))});
    SaveBlockDesc unknown = good;
    // Type number 200 stands in for an object type the reader does not know, with two bytes of
    // data behind it.
    unknown.objects = {SaveBlockWriter_Record(200, {1, 2})};
    seeds.push_back({"unknown_type", Trimmed(SaveBlockWriter_Write(unknown))});
    return seeds;
}

// ---- fuzz_map_records: type selector, level, then the record ----

std::vector<uint8_t> Record(MapRecordType type, int16_t level, MapRect rect, std::vector<uint16_t> fields)
{
    ByteWriter w;
    w.U8(uint32_t(type)).U8(uint32_t(level));
    // The length covers the header as well as the fields: 25 fields give 16 + 50 = 66, and none
    // gives 16.
    w.U8(0).U8(0).U16(uint32_t(16 + 2 * fields.size())).U32(uint32_t(type));
    w.S16(rect.left).S16(rect.top).S16(rect.right).S16(rect.bottom);
    for (uint16_t f : fields) {
        w.U16(f);
    }
    return w.Bytes();
}

std::vector<FuzzSeed> MapRecordSeeds()
{
    const MapRect r{100, 100, 150, 200};
    // One list serves every record type, so each type reads its own meaning into the same 25
    // words. The values are small and mixed with zeros rather than fitted to one type.
    const std::vector<uint16_t> fields = {1, 2, 3, 0, 7, 9, 0, 1, 4, 0, 0, 2, 50, 60, 3, 0, 1, 0, 0, 0, 8, 0, 0, 0, 5};
    struct Row
    {
        const char* name;
        MapRecordType type;
        int16_t level;
    };
    const Row rows[] = {
        {"door", MapRecordType::Door, 1},           {"lever", MapRecordType::Lever, 1},
        {"tessuk", MapRecordType::Tessuk, 1},       {"map_exit", MapRecordType::MapExit, 1},
        {"lift_stop", MapRecordType::LiftStop, 1},  {"well", MapRecordType::Well, 1},
        {"bird", MapRecordType::Bird, 1},           {"timed_bomb", MapRecordType::TimedBomb, 2},
        {"grel", MapRecordType::Grel, 3},           {"welcomer", MapRecordType::Welcomer, 1},
        {"logic_gate", MapRecordType::LogicGate, 1}, {"music_trigger", MapRecordType::MusicTrigger, 1},
        {"hero_start", MapRecordType::HeroStart, 0}, {"glow_lamp", MapRecordType::GlowLamp, 4},
        {"trap_door", MapRecordType::TrapDoor, 1},  {"security_orb", MapRecordType::SecurityOrb, 5},
        {"shadow_zone", MapRecordType::ShadowZone, 1}, {"alarm", MapRecordType::Alarm, 1},
    };
    std::vector<FuzzSeed> seeds;
    for (const Row& row : rows) {
        seeds.push_back({row.name, Record(row.type, row.level, r, fields)});
    }
    // The length of 16 agrees with the bytes present, so the damage is not a wrong length but a
    // door without any of its fields.
    seeds.push_back({"header_only", Record(MapRecordType::Door, 1, r, {})});
    return seeds;
}

// ---- fuzz_stream_ring: mode byte (audio, header count), then the stream image ----

std::vector<FuzzSeed> StreamRingSeeds()
{
    DiscStreamLayout video;
    video.frames = 3;
    video.sectorsPerFrame = 2;
    video.audio = false;
    DiscStreamLayout audio;
    audio.frames = 2;
    audio.sectorsPerFrame = 1;
    // Both video seeds share this stream of three frames, and only the mode byte in front differs.
    const std::vector<uint8_t> plain = DiscStream_Build({}, video);
    std::vector<FuzzSeed> seeds;
    // Bit 0 of the mode byte is the audio flag and the header count starts at bit 1: 3 << 1 is 6,
    // three headers without audio.
    seeds.push_back({"video_3x2", Cat({uint8_t(3 << 1)}, plain)});
    // One header for a stream of three frames, so the ring has to cope with running out of
    // headers.
    seeds.push_back({"video_few_headers", Cat({uint8_t(1 << 1)}, plain)});
    seeds.push_back(
        {"audio_2x1", Cat({uint8_t(1 | 2 << 1)}, DiscStream_Build(DiscStream_Tone(2 * 2520, 300, 400, 6000), audio))});
    // A single sector made by hand, because the stream builder lays out only sector counts that
    // match its frames.
    seeds.push_back({"too_many_sectors", Cat({uint8_t(2 << 1)}, DiscStream_VideoSector(2048, 0, 12, 0xA0))});
    return seeds;
}

// ---- fuzz_lvl_archive: u16 directory bytes, the directory's start, then the files ----

std::vector<uint8_t> ArchiveInput(const std::vector<uint8_t>& archive, size_t entries)
{
    // With entries of 24 bytes from byte 32, three files give 32 + 72 = 104 bytes.
    const size_t head = kLvlEntriesOffset + entries * kLvlEntrySize;
    ByteWriter w;
    w.U16(uint32_t(head)).Raw(archive.data(), head);
    w.Raw(archive.data() + kLvlDirectorySize, archive.size() - kLvlDirectorySize);
    return w.Bytes();
}

std::vector<FuzzSeed> LvlArchiveSeeds()
{
    // The first file is an archive of its own, so that it can be opened at its sector.
    LvlArchiveWriter inner;
    inner.Add("FUZZ.BAN", ResourceFileWriter().Add("Anim", 1, Pattern(40, 1)).Bytes());
    LvlArchiveWriter w;
    w.Add("NESTED.LVL", inner.Bytes());
    w.Add("FUZZ.BAN", ResourceFileWriter().Add("Anim", 2, Pattern(100, 2)).Add("Palt", 3, Pattern(36, 3)).Bytes());
    // A payload of 2500 bytes does not fit one 2048-byte sector, so this file covers reads that
    // cross into a second.
    w.Add("TWOSECT.BND", ResourceFileWriter().Add("Bits", 4, Pattern(2500, 4)).Bytes());
    const std::vector<uint8_t> good = w.Bytes();
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"nested_and_two_files", ArchiveInput(good, 3)});
    std::vector<uint8_t> bad = good;
    // Within an entry the name takes 12 bytes, then come the start sector at 12, the sector count
    // at 16 and the size at 20.
    StoreLE32(&bad[LvlArchiveWriter::EntryOffset(1) + 16], 0);          // no sectors
    StoreLE32(&bad[LvlArchiveWriter::EntryOffset(2) + 12], 0x7FFFFFF0); // far past the end
    seeds.push_back({"bad_entries", ArchiveInput(bad, 3)});
    // Starts again from the good archive, so the entry damage above does not hide the bad file
    // count.
    bad = good;
    // Byte 16, straight after the 16-byte heap header, holds the number of files.
    StoreLE32(&bad[16], kLvlMaxEntries + 1);
    seeds.push_back({"too_many_entries", ArchiveInput(bad, 3)});
    LvlArchiveWriter same;
    same.Add("TWIN.BAN", ResourceFileWriter().Add("Anim", 5, Pattern(20, 5)).Bytes());
    // Add does not look for duplicates, so both entries are written. The chunk ids 5 and 6 show
    // which of the two a lookup found.
    same.Add("TWIN.BAN", ResourceFileWriter().Add("Anim", 6, Pattern(20, 6)).Bytes());
    seeds.push_back({"same_name_twice", ArchiveInput(same.Bytes(), 2)});
    return seeds;
}

// ---- fuzz_resource_loader: request count, requests (kind and type, id), then the file ----

std::vector<uint8_t> LoaderInput(const std::vector<std::vector<uint8_t>>& requests, const std::vector<uint8_t>& file)
{
    ByteWriter w;
    w.U8(uint32_t(requests.size()));
    for (const auto& r : requests) {
        w.Raw(r);
    }
    w.Raw(file);
    return w.Bytes();
}

// Three bytes: the type in the low two bits with the kind above it, then the id, low byte first.
// Request(1, 1, 21) gives 5, 21, 0. A type above 3 would spill into the kind.
std::vector<uint8_t> Request(int kind, int type, uint16_t id)
{
    return {uint8_t(kind << 2 | type), uint8_t(id), uint8_t(id >> 8)};
}

std::vector<FuzzSeed> ResourceLoaderSeeds()
{
    ResourceFileWriter bundle;
    bundle.Add("Anim", 20, Pattern(300, 1)).Add("Palt", 21, Pattern(60, 2)).Add("Anim", 22, Pattern(40, 3));
    const std::vector<uint8_t> file = bundle.Bytes();
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"pair_list_whole", LoaderInput({Request(0, 0, 20), Request(1, 1, 21), Request(2, 0, 0)}, file)});
    // The same pair twice, then id 99, which no chunk of the bundle has.
    seeds.push_back({"pairs_merge", LoaderInput({Request(0, 1, 21), Request(0, 1, 21), Request(0, 0, 99)}, file)});
    std::vector<uint8_t> cut = file;
    StoreLE32(&cut[0], 70000); // the first chunk runs past the file
    seeds.push_back({"chunk_past_file", LoaderInput({Request(0, 0, 20), Request(2, 0, 0)}, cut)});
    seeds.push_back({"empty_file", LoaderInput({Request(1, 2, 1)}, {})});
    return seeds;
}

// ---- fuzz_sound_glue: u16 header size, u16 body size, header, body, then the sequence bundle ----

std::vector<uint8_t> SoundInput(const std::vector<uint8_t>& header, const std::vector<uint8_t>& body,
                                const std::vector<uint8_t>& bundle)
{
    ByteWriter w;
    w.U16(uint32_t(header.size())).U16(uint32_t(body.size())).Raw(header).Raw(body).Raw(bundle);
    return w.Bytes();
}

std::vector<FuzzSeed> SoundGlueSeeds()
{
    SoundToneSpec low;
    low.block = 4;
    low.centreNote = 65;
    SoundToneSpec high;
    high.block = 9;
    high.centreNote = 62;
    high.sampleNumber = 2;
    const std::vector<uint8_t> header = SoundBank_WriteHeader(0, 10, 2, {low, high});
    const std::vector<uint8_t> body = SoundBank_WriteBody({{800, 0, 0}, {600, -1, 800}});
    // Each Delta is the wait before the event after it, so the note sounds for 48 ticks.
    const std::vector<uint8_t> seq = SequenceWriter(96, 500000)
                                         .Delta(0)
                                         .NoteOn(0, 60, 90)
                                         .Delta(48)
                                         .NoteOff(0, 60)
                                         .Delta(0)
                                         .EndOfTrack()
                                         .Bytes();
    ResourceFileWriter bundle;
    for (int row : {0, 3, 7}) {
        // The id comes from the sequence table's own file name, so a lookup through the same row
        // finds the chunk. All three rows share one sequence.
        bundle.Add("Seq ", uint32_t(ResourceId_FromName(gSequenceTableRows[row].fileName)), seq);
    }
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"bank_and_three_rows", SoundInput(header, body, bundle.Bytes())});
    // The minimum keeps the end iterator inside a header shorter than 600 bytes. SoundInput
    // measures the cut copy, so the length prefix is right and the header itself is what ends
    // early.
    std::vector<uint8_t> cutHeader(header.begin(), header.begin() + std::min<ptrdiff_t>(600, ptrdiff_t(header.size())));
    seeds.push_back({"cut_header", SoundInput(cutHeader, body, bundle.Bytes())});
    seeds.push_back({"no_sequences", SoundInput(header, body, {})});
    return seeds;
}

// ---- fuzz_map_manager: camera, then the 'Path' data of the mines' second path ----

std::vector<FuzzSeed> MapManagerSeeds()
{
    PathDescription d;
    d.level = 1;
    d.path = 2;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {2, 0, 3, ""}, {0, 1, 4, ""}};
    d.lines = {{0, 200, 300, 200}};
    PathRecordDesc door = PathRecord_Plain(MapRecordType::Door, MapRect{50, 100, 80, 200});
    door.U16(24, 7);
    d.records.push_back(door);
    d.records.push_back(PathRecord_MapExit(MapRect{300, 0, 374, 259}, 1, 2, 2, 0, 1, 0));
    d.records.push_back(PathRecord_MapExit(MapRect{0, 0, 60, 40}, 2, 1, 2, 1203, 3, 1));
    d.records.push_back(PathRecord_MapExit(MapRect{400, 0, 450, 100}, 1, 9, 1, 0, 7, 0));
    std::vector<FuzzSeed> seeds;
    std::vector<uint8_t> data;
    std::string error;
    // Seeds are added only when the writer accepts the description, so data is not used after a
    // refusal.
    if (PathWriter_WriteData(d, &data, &error)) {
        seeds.push_back({"exits_and_door", Cat({1}, data)});
        // The same path data, but camera number 9 is not among the four placed above.
        seeds.push_back({"camera_not_in_grid", Cat({9}, data)});
    }
    PathDescription named = d;
    named.cameras = {{0, 0, 1, ""}, {1, 0, 2, "MIP02C9X"}, {2, 0, 3, "XX"}};
    // Keeps the door, which was added first, and drops the three exits, so this seed differs
    // mainly in its camera names.
    named.records.resize(1);
    // The buffer still holds the first path, so it is emptied before the second write.
    data.clear();
    if (PathWriter_WriteData(named, &data, &error)) {
        seeds.push_back({"odd_camera_names", Cat({1}, data)});
    }
    return seeds;
}

} // namespace

// Builds every corpus anew on each call. The names are those of the fuzz targets, and each seed
// list must keep to the input layout its target reads.
std::vector<FuzzCorpus> FuzzSeeds_All()
{
    return {
        {"fuzz_palette", PaletteSeeds()},
        {"fuzz_quik_save", QuikSaveSeeds()},
        {"fuzz_map_records", MapRecordSeeds()},
        {"fuzz_stream_ring", StreamRingSeeds()},
        {"fuzz_lvl_archive", LvlArchiveSeeds()},
        {"fuzz_resource_loader", ResourceLoaderSeeds()},
        {"fuzz_sound_glue", SoundGlueSeeds()},
        {"fuzz_map_manager", MapManagerSeeds()},
        {"fuzz_foreground", ForegroundWriter_FuzzSeeds()},
    };
}
