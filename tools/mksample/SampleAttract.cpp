/*
 * Builds level archives whose places are borrowed from two source levels of the sample world. A
 * table of places supplies path, camera and art functions, and a list of levels says which path
 * numbers each archive takes. The builder gathers paths, cameras and art, gives them the new
 * level's names, then adds the path bundle, the sounds and the front end's files before packing
 * them all. Data moves through one growing file list, so a failure at any step ends the build
 * before the caller's output is written.
 */
#include "tools/mksample/SampleAttract.h"

#include "engine/sound/SoundBankEntry.h"
#include "engine/world/LevelInfo.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleBrak.h"
#include "tools/mksample/SampleCrawlingGrel.h"
#include "tools/mksample/SampleFrontEnd.h"
#include "tools/mksample/SampleFlyingGrel.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleGrel3.h"
#include "tools/mksample/SampleGuardRoom.h"
#include "tools/mksample/SampleHazards.h"
#include "tools/mksample/SampleListPlaces.h"
#include "tools/mksample/SampleMech4.h"
#include "tools/mksample/SampleMemo.h"
#include "tools/mksample/SampleMineCar.h"
#include "tools/mksample/SampleMorbath.h"
#include "tools/mksample/SampleRocks.h"
#include "tools/mksample/SampleSound.h"
#include "tools/mksample/SampleVorsk.h"
#include "tools/mksample/SampleWorks.h"

#include <algorithm>

namespace {

// Returns false in every case, so a caller can report and leave in one statement; a null error
// just drops the text.
bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Holds functions, not finished data, so a place is built only when a level of its source is being
// made.
struct Place
{
    int source;
    PathDescription (*path)();
    bool (*cameras)(SampleFiles* out, std::string* error);
    bool (*art)(SampleFiles* out, std::string* error); // art only the place needs, beyond the play art
};

// Paths go into a bundle in this table's order, whatever order a level lists them in.
const Place kPlaces[] = {
    {1, SampleVorsk_DenPath, SampleVorsk_AddCameras, nullptr},
    {1, SampleBrak_KennelPath, SampleBrak_AddCameras, nullptr},
    {1, SampleMech4_VaultPath, SampleMech4_AddCameras, nullptr},
    {1, SampleBombs_FieldPath, SampleBombs_AddCameras, nullptr},
    {1, SampleGrel3_BeatPath, SampleGrel3_AddCameras, nullptr},
    {1, SampleMineCar_Path, SampleMineCar_AddCameras, nullptr},
    {1, SampleHazards_Path, SampleHazards_AddCameras, nullptr},
    {2, SampleCrawlingGrel_Path, SampleCrawlingGrel_Cameras, SampleCrawlingGrel_Art},
    {2, SampleGuardRoom_Path, SampleGuardRoom_Cameras, SampleGuardRoom_Art},
    {2, SampleFlyingGrel_Path, SampleFlyingGrel_Cameras, SampleFlyingGrel_Art},
    {2, SampleMorbath_Path, SampleMorbath_Cameras, SampleMorbath_Art},
    {2, SampleWorks_GatePath, SampleWorks_GateCameras, SampleWorks_GateArt},
    {2, SampleRocks_Path, SampleRocks_Cameras, SampleRocks_Art},
};

// "MIP04C01.CAM" of the source level becomes "PVP04C01.CAM"; other files keep their names.
std::string Renamed(const std::string& name, const char* from, const char* to)
{
    // The comparison is with the whole of from, so only a two-letter code can match; the size test
    // keeps name[2] in range.
    if (name.size() > 3 && name.compare(0, 2, from) == 0 && name[2] == 'P') {
        return std::string(to) + name.substr(2);
    }
    return name;
}

} // namespace

const std::vector<SampleAttractLevel>& SampleAttract_Levels()
{
    // The fields are level number, archive file, source level, path numbers taken, further levels
    // served by the same archive and, for one entry, the list rooms.
    static const std::vector<SampleAttractLevel> kLevels = {
        {3, "attract/pv.lvl", 2, {2, 3}, {}},     // the flyers' hall, the executives' office
        {4, "attract/sv.lvl", 2, {7, 5}, {}},     // the works' gate hall, the cave of stones
        {6, "attract/ba.lvl", 2, {1, 6}, {}},     // the crawlers' hall, the guard room and drill hall
        {8, "attract/bw.lvl", 1, {6, 11}, {14}, "bw.lvl"}, // the kennel, the car run and the bone vale
        {9, "attract/br.lvl", 1, {7, 8, 9, 12}, {}}, // the vault, the minefield, the guard's beat, the power works
    };
    return kLevels;
}

bool SampleAttract_Archive(const SampleAttractLevel& level, const SampleSoundSet& sound, const SampleFiles& playArt,
                           std::vector<uint8_t>* out, std::string* error)
{
    const LevelInfo& to = kLevelInfo[level.level];
    const LevelInfo& from = kLevelInfo[level.source];
    std::vector<PathDescription> paths;
    SampleFiles files;
    // A copy, because places and list rooms add their own art to it while the play art stays as it
    // was for the next archive.
    SampleFiles art = playArt;
    for (const Place& place : kPlaces) {
        if (place.source != level.source) {
            continue;
        }
        PathDescription d = place.path();
        // The path number is known only from the built description, so the filter comes after the
        // call.
        if (std::find(level.paths.begin(), level.paths.end(), d.path) == level.paths.end()) {
            continue;
        }
        d.level = level.level;
        for (PathCameraDesc& camera : d.cameras) {
            // The camera files below go through the same renaming, which keeps the names in the
            // path and in the archive equal.
            camera.name = Renamed(camera.name, from.code, to.code);
        }
        SampleDemos_AddPlayerRecords(&d);
        paths.push_back(std::move(d));
        SampleFiles cameras;
        if (!SampleMemo_Files(place.cameras, &cameras, error) ||
            (place.art && !SampleMemo_Files(place.art, &art, error))) {
            return false;
        }
        for (SampleFile& f : cameras) {
            files.push_back({Renamed(f.name, from.code, to.code), std::move(f.bytes)});
        }
    }
    // Catches a listed path that no place of the source level provides. List rooms join later and
    // so don't count here.
    if (paths.size() != level.paths.size()) {
        return Fail(error, std::string(to.code) + ": a place to copy is not in the sample world");
    }
    if (level.listRooms) {
        std::vector<PathDescription> rooms;
        SampleFiles roomArt;
        if (!SampleListPlaces_Rooms(level.listRooms, &rooms, &files, &roomArt, error)) {
            return false;
        }
        for (PathDescription& d : rooms) {
            SampleDemos_AddPlayerRecords(&d);
            paths.push_back(std::move(d));
        }
        art.insert(art.end(), std::make_move_iterator(roomArt.begin()), std::make_move_iterator(roomArt.end()));
    }
    std::vector<uint8_t> bundle;
    // Runs once every path is in, since later additions to the list would not reach the bundle.
    if (!PathWriter_WriteBundle(level.level, paths, &bundle, error)) {
        return false;
    }
    files.push_back({to.pathBundle, std::move(bundle)});
    files.insert(files.end(), art.begin(), art.end());
    // The source level's bank and tunes, under this level's names.
    const SampleFiles& sounds = level.source == 1 ? sound.mines : sound.works;
    std::vector<int> named{level.level};
    named.insert(named.end(), level.alike.begin(), level.alike.end());
    // For level 8 with 14 alike, the first round adds every sound file, and the second adds only
    // the bank header, bank body and sequence bundle again under level 14's names.
    for (size_t i = 0; i < named.size(); ++i) {
        const LevelInfo& as = kLevelInfo[named[i]];
        for (const SampleFile& f : sounds) {
            std::string name = f.name;
            if (name == from.soundBanks[0].headerFile) {
                name = as.soundBanks[0].headerFile;
            } else if (name == from.soundBanks[0].bodyFile) {
                name = as.soundBanks[0].bodyFile;
            } else if (name == from.sequenceBundle) {
                name = as.sequenceBundle;
            } else if (i > 0) {
                continue; // the shared bank once
            }
            files.push_back({name, f.bytes});
        }
    }
    if (!SampleFrontEnd_Mines(&files, error)) {
        return false;
    }
    LvlArchiveWriter archive;
    for (const SampleFile& f : files) {
        if (!archive.AddView(f.name, f.bytes)) {
            return Fail(error, std::string(level.file) + " is full at " + f.name);
        }
    }
    *out = archive.Bytes();
    return true;
}
