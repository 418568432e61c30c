// The front end's files of the sample world.
#include "tools/mksample/SampleFrontEnd.h"

#include "engine/sound/SoundBankEntry.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/PathData.h"
#include "frontend/FrontEndArt.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleFrontEndArt.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SampleMemo.h"

namespace {

// Grid widths of the credits' paths (the level's static path rows).
constexpr int kCreditsGridWidth[3] = {0, 6, 5};

// Returns false in every case, so a caller can set the text and leave with a single return
// statement; with a null error the text is dropped.
bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Cameras are counted from 1 and fill the grid row by row: on path 1, six cells wide, camera 8
// lands in column 1 of row 1. The path must be 1 or 2, since the width table holds 0 for path 0
// and the width is divided by.
PathDescription CreditsPath(int path, int cameras)
{
    PathDescription d;
    d.level = FrontEndArt::kCreditsLevel;
    d.path = path;
    for (int camera = 1; camera <= cameras; ++camera) {
        const int width = kCreditsGridWidth[path];
        d.cameras.push_back({(camera - 1) % width, (camera - 1) / width, camera, {}});
    }
    // Reached from an ending, the credits roll on by themselves (the menu's own roll makes no second cycler).
    d.records.push_back(PathRecord_Plain(MapRecordType::CreditsCameraCycler, MapRect{20, 20, 30, 30}));
    return d;
}

} // namespace

// The art is gathered in a list of its own and merged only once all of it is there, so a failure
// leaves the level's files as they were.
bool SampleFrontEnd_StartLevel(SampleFiles* files, std::string* error)
{
    SampleFiles art;
    if (!SampleFrontEnd_StartArt(&art, error)) {
        return false;
    }
    SampleFrontEnd_Replace(files, std::move(art));
    return true;
}

bool SampleFrontEnd_Mines(SampleFiles* files, std::string* error)
{
    // The same faces in every level: drawn once.
    SampleFiles moods;
    if (!SampleMemo_Files(SampleFrontEnd_MoodArt, &moods, error)) {
        return false;
    }
    SampleFrontEnd_Replace(files, std::move(moods));
    return true;
}

// The result is assigned only after every step has succeeded; on failure out keeps what it held.
bool SampleFrontEnd_CreditsArchive(const SampleFiles& startSound, std::vector<uint8_t>* out, std::string* error)
{
    const int level = FrontEndArt::kCreditsLevel;
    const LevelInfo& info = kLevelInfo[level];
    LvlArchiveWriter archive;
    ResourceFileWriter bundle;
    const int counts[2] = {FrontEndArt::kCreditsPath1Cameras, FrontEndArt::kCreditsPath2Cameras};
    for (int path = 1; path <= 2; ++path) {
        std::vector<uint8_t> data;
        std::string why;
        if (!PathWriter_WriteData(CreditsPath(path, counts[path - 1]), &data, &why)) {
            return Fail(error, std::string(info.code) + " path " + std::to_string(path) + ": " + why);
        }
        // Both paths go into one bundle, told apart by the path number as resource id, so the
        // bundle is added to the archive only after this loop.
        bundle.Add(kResourceTypePath, uint32_t(path), data);
    }
    bool ok = archive.Add(info.pathBundle, bundle.Bytes());
    for (int path = 1; path <= 2 && ok; ++path) {
        for (int camera = 1; camera <= counts[path - 1] && ok; ++camera) {
            // The pictures are numbered on through both paths: with 36 cameras on path 1, camera 1
            // of path 2 shows picture 37.
            const int shown = path == 1 ? camera : FrontEndArt::kCreditsPath1Cameras + camera;
            std::vector<uint8_t> bytes = CameraEncoder_CameraFile(SampleFrontEnd_CreditsPicture(shown), path, camera);
            // An empty camera file counts as a failure, and ok in both loop conditions then ends
            // the drawing early.
            ok = !bytes.empty() && archive.Add(CameraEncoder_FileName(info.code, path, camera), bytes);
        }
    }
    // The credits play the start level's sounds under their own bank's names.
    const SoundBankEntry& startBank = kLevelInfo[0].soundBanks[0];
    for (const SampleFile& f : startSound) {
        // Only the bank's header and body files change their names; any other file handed in keeps
        // its own.
        std::string name = f.name;
        if (name == startBank.headerFile) {
            name = info.soundBanks[0].headerFile;
        } else if (name == startBank.bodyFile) {
            name = info.soundBanks[0].bodyFile;
        }
        ok = ok && archive.AddView(name, f.bytes);
    }
    if (!ok) {
        return Fail(error, "the credits archive could not be written");
    }
    *out = archive.Bytes();
    return true;
}
