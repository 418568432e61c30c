/*
 * Builds the data files of the sample world: level archives, sounds and movies, either kept in
 * memory or handed to a writer as they are made. BuildWorld queues a job for each wanted file and
 * RunJobs shares the jobs out among threads. The sounds are made once before the queue, while the
 * art common to the levels of play is drawn by a separate task that the jobs needing it wait for.
 * A level's job gathers path bundle, cameras, art and sound into one list, has the exits painted
 * on it and then packs the archive. Results are collected in queue order after all threads have
 * joined.
 */
#include "tools/mksample/SampleWorld.h"

#include "engine/world/LevelInfo.h"
#include "engine/world/PathData.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/FontWriter.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAmbience.h"
#include "tools/mksample/SampleArt.h"
#include "tools/mksample/SampleAttract.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleBrak.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleDetectorArt.h"
#include "tools/mksample/SampleDoorSheets.h"
#include "tools/mksample/SampleEffectsArt.h"
#include "tools/mksample/SampleFlyingGrel.h"
#include "tools/mksample/SampleFrontEnd.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SampleGates.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGibsArt.h"
#include "tools/mksample/SampleGrel3.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleGrenade.h"
#include "tools/mksample/SampleGuardRoom.h"
#include "tools/mksample/SampleHazards.h"
#include "tools/mksample/SampleHeroArt.h"
#include "tools/mksample/SampleHeroPlaces.h"
#include "tools/mksample/SampleItems.h"
#include "tools/mksample/SampleLandings.h"
#include "tools/mksample/SampleLift.h"
#include "tools/mksample/SampleListPlaces.h"
#include "tools/mksample/SampleMech3.h"
#include "tools/mksample/SampleMech4.h"
#include "tools/mksample/SampleMechanisms.h"
#include "tools/mksample/SampleMemo.h"
#include "tools/mksample/SampleMineCar.h"
#include "tools/mksample/SampleMorbath.h"
#include "tools/mksample/SampleFilmScenes.h"
#include "tools/mksample/SampleMovies.h"
#include "tools/mksample/SamplePassageFilms.h"
#include "tools/mksample/SamplePaths.h"
#include "tools/mksample/SamplePause.h"
#include "tools/mksample/SamplePictures.h"
#include "tools/mksample/SamplePossess.h"
#include "tools/mksample/SampleRocks.h"
#include "tools/mksample/SampleRoute.h"
#include "tools/mksample/SampleSaveIcon.h"
#include "tools/mksample/SampleSkellion.h"
#include "tools/mksample/SampleSound.h"
#include "tools/mksample/SampleSentries.h"
#include "tools/mksample/SampleTessuk2.h"
#include "tools/mksample/SampleTimedBomb.h"
#include "tools/mksample/SampleTessukArt.h"
#include "tools/mksample/SampleWorkers.h"
#include "tools/mksample/SampleVorsk.h"
#include "tools/mksample/SampleWelcome.h"
#include "tools/mksample/SampleWellLeaf.h"
#include "tools/mksample/SampleWorks.h"
#include "tools/mksample/SampleYard.h"
#include "tools/mksample/SampleCrawlingGrel.h"
#include "tools/mksample/SampleZubble.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Runs every job's make once, on as many threads as the process may use processors.
template <typename Jobs>
void RunJobs(Jobs& jobs)
{
    // hardware_concurrency may return 0 when the count is unknown, and at least one worker is
    // needed.
    unsigned workers = std::max(1u, std::thread::hardware_concurrency());
#ifdef __linux__
    cpu_set_t set;
    // The affinity mask replaces the machine's count: a process held to 2 of 16 processors gets 2
    // workers. If the call fails, the earlier count stands.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        workers = unsigned(std::max(1, CPU_COUNT(&set)));
    }
#endif
    // Only pointers are reordered, so the jobs keep their places in the container. It must not
    // change while the threads run.
    std::vector<typename Jobs::value_type*> queue;
    for (auto& job : jobs) {
        queue.push_back(&job);
    }
    // Jobs that wait for the shared art go last, or every thread could sit waiting while work that
    // needs nothing lies in the queue. Order within each group is kept: st, mi (late), ne (late),
    // cr becomes st, cr, mi, ne.
    std::stable_partition(queue.begin(), queue.end(), [](const auto* job) { return !job->late; });
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // fetch_add gives each index to exactly one thread, so a job's fields need no lock. Each
        // thread stops at the first index past the end.
        for (size_t i; (i = next.fetch_add(1)) < queue.size();) {
            queue[i]->ok = queue[i]->make();
        }
    };
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread works too: 4 workers and 10 jobs start 3
    // threads, and an empty queue starts none. A make must not throw, since an exception that
    // leaves a thread ends the program.
    for (unsigned w = 1; w < std::min<size_t>(workers, queue.size()); ++w) {
        threads.emplace_back(work);
    }
    work();
    // After the joins the caller may read what the jobs wrote.
    for (std::thread& t : threads) {
        t.join();
    }
}

// The result is false whatever happens, so a caller can report and leave in one return statement;
// a null error just drops the text.
bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// A level's path bundle: one 'Path' per path of the level (empty ones of the right layout where the world
// describes none), and any extra chunks after them.
// The path as it is written: the described one (or an empty one) with the route's exits, the demos' player
// records and the landings added.
PathDescription WrittenPath(int level, int path, const std::vector<PathDescription>& paths)
{
    PathDescription desc;
    desc.level = level;
    desc.path = path;
    // Only the path number is compared, so the list must belong to this one level. Without a
    // break, the last of two descriptions with the same number wins.
    for (const PathDescription& d : paths) {
        if (d.path == path) {
            desc = d;
        }
    }
    // The additions come after the copy above, which would overwrite them, and they reach
    // undescribed paths as well.
    SampleRoute_AddExits(&desc);
    SampleDemos_AddPlayerRecords(&desc);
    SampleLandings_AddTo(&desc);
    return desc;
}

bool PathBundle(int level, const std::vector<PathDescription>& paths, bool withFonts, std::vector<uint8_t>* out,
                std::string* error)
{
    ResourceFileWriter file;
    // The level's table decides how many paths are written. A path described with a number above
    // pathCount is left out without an error.
    for (int path = 1; path <= kLevelInfo[level].pathCount; ++path) {
        const PathDescription desc = WrittenPath(level, path, paths);
        std::vector<uint8_t> data;
        std::string why;
        // The reason is taken in a local string so that the level code and path number can be put
        // in front of it.
        if (!PathWriter_WriteData(desc, &data, &why)) {
            return Fail(error, std::string(kLevelInfo[level].code) + " path " + std::to_string(path) + ": " + why);
        }
        file.Add(kResourceTypePath, uint32_t(path), data);
    }
    if (withFonts) {
        // The menus, messages and pause menu draw with font 1 before any other file is loaded whole.
        file.Add("Font", 1, FontWriter_Resource(FontWriter_DrawSheet(1)));
        file.Add("Font", 2, FontWriter_Resource(FontWriter_DrawSheet(2)));
    }
    *out = file.Bytes();
    return true;
}

bool AddCamera(SampleFiles* files, const char* levelCode, int camera, const RgbPicture& picture, std::string* error)
{
    // The path number is fixed at 1 here and in the file name, so this serves cameras of path 1
    // only; rooms on other paths encode their own.
    std::vector<uint8_t> bytes = CameraEncoder_CameraFile(picture, 1, camera);
    if (bytes.empty()) {
        return Fail(error, std::string("camera picture ") + std::to_string(camera) + " is not 640 x 240");
    }
    files->push_back({CameraEncoder_FileName(levelCode, 1, camera), std::move(bytes)});
    return true;
}

void Append(SampleFiles* to, SampleFiles&& from)
{
    for (SampleFile& f : from) {
        // The bytes change owner without being copied; the source list keeps its length but its
        // entries are spent.
        to->push_back(std::move(f));
    }
}

bool Archive(const SampleFiles& files, std::vector<uint8_t>* out, std::string* error)
{
    LvlArchiveWriter archive;
    // Files are added in list order, so the order in which LevelFiles appends them carries over to
    // here.
    for (const SampleFile& f : files) {
        if (!archive.AddView(f.name, f.bytes)) {
            return Fail(error, "level archive is full at " + f.name);
        }
    }
    *out = archive.Bytes();
    return true;
}

bool PlayArt(SampleFiles* out, std::string* error);

// A place of the works level: its path, the pictures of its cameras and the art only it needs.
struct SamplePlace
{
    // SampleWorld_PlayPaths reaches this too, through LevelPaths, without needing the cameras or
    // the art.
    PathDescription (*path)();
    // For both levels these go straight into the level's list, while the art is gathered aside and
    // appended after all the cameras.
    bool (*cameras)(SampleFiles* out, std::string* error);
    bool (*art)(SampleFiles* out, std::string* error);
};

// A room joins the level by a row here. Row order sets the order of its cameras and art, but not
// of its path, which is looked up by number; two rows with one path number would leave only the
// later path.
const SamplePlace kWorksPlaces[] = {
    {SampleWorks_GatePath, SampleWorks_GateCameras, SampleWorks_GateArt},
    {SampleCrawlingGrel_Path, SampleCrawlingGrel_Cameras, SampleCrawlingGrel_Art},
    {SampleFlyingGrel_Path, SampleFlyingGrel_Cameras, SampleFlyingGrel_Art},
    {SampleMorbath_Path, SampleMorbath_Cameras, SampleMorbath_Art},
    {SampleZubble_Path, SampleZubble_AddCameras, SampleZubble_AddArt},
    {SampleRocks_Path, SampleRocks_Cameras, SampleRocks_Art},
    {SampleGuardRoom_Path, SampleGuardRoom_Cameras, SampleGuardRoom_Art},
};

// The places beside the depot (level 5) that the route does not pass through.
const SamplePlace kDepotPlaces[] = {
    {SampleWorkers_HallPath, SampleWorkers_HallCameras, SampleWorkers_HallArt},
    {SampleYard_Path, SampleYard_Cameras, SampleYard_Art},
};

// The described paths of a level of play (1 the mines, 2 the works, 5 the depot, 10 the brewery's end).
std::vector<PathDescription> LevelPaths(int level)
{
    // A level not named below gives an empty list. That includes the start level, whose single
    // path LevelFiles supplies itself.
    std::vector<PathDescription> paths;
    if (level == 1) {
        paths = {SamplePath_Mines(),         SampleMechanisms_DeepPath(), SampleMech3_Path(),
                 SampleGrel3_BeatPath(),     SampleBrak_KennelPath(),     SampleVorsk_DenPath(),
                 SampleBombs_FieldPath(),    SampleSkellion_CavePath(),   SamplePossess_Path(),
                 SampleMech4_VaultPath(),    SampleHazards_Path(),        SampleMineCar_Path()};
    } else if (level == 2) {
        for (const SamplePlace& place : kWorksPlaces) {
            paths.push_back(place.path());
        }
    } else if (level == sample::kDepotLevel) {
        paths.push_back(SampleDepot_Path());
        for (const SamplePlace& place : kDepotPlaces) {
            paths.push_back(place.path());
        }
    } else if (level == sample::kBreweryLevel) {
        paths.push_back(SampleBrewery_Path());
    }
    return paths;
}

// The files of a level's archive (0 the start level, 1 the mines, 2 the works, 5 the depot, 10 the brewery's
// end), with that level's sound files.
bool LevelFiles(int level, SampleFiles sound, const SampleFiles& startExtras, const SampleFiles& playArt,
                SampleFiles* out, std::string* error, size_t* extrasAt = nullptr)
{
    // The list is emptied first, and on failure it may be left part filled. The sound comes by
    // value so that it can be moved into the list, while the shared art and the extras are
    // constant and have to be copied.
    out->clear();
    std::vector<uint8_t> bundle;
    if (level == 0) {
        if (!PathBundle(0, {SamplePath_Start()}, true, &bundle, error)) {
            return false;
        }
        out->push_back({"STPATH.BND", std::move(bundle)});
        for (int camera : sample::kStartCameras) {
            if (!AddCamera(out, "ST", camera, SampleFrontEnd_PagePicture(camera), error)) {
                return false;
            }
        }
        SampleFiles art;
        // Each call both adds its files and reports success, so the first failure skips the rest;
        // the same holds for the longer chains below.
        if (!SampleArt_StartLevel(&art, error) || !SampleEffectsArt_Add(&art, error) ||
            !SampleHero_ConstructorFiles(&art, error) || !SamplePause_Add(&art, error) ||
            !SampleSaveIcon_Add(&art, error)) {
            return false;
        }
        Append(out, std::move(art));
        Append(out, std::move(sound));
        // The position is noted just before the extras go in, so that StartLevelArchive can later
        // put others at the same spot in a level made without them.
        if (extrasAt) {
            *extrasAt = out->size();
        }
        out->insert(out->end(), startExtras.begin(), startExtras.end());
        return SampleFrontEnd_StartLevel(out, error);
    }
    if (level == 1) {
        // The cameras are appended while the chain is checked, so they come before the bundle in
        // this level. The bundle waits in its own buffer until all have succeeded.
        if (!PathBundle(1, LevelPaths(1), false, &bundle, error) ||
            !SampleMechanisms_AddDeepCameras(out, error) || !SampleMech3_AddCameras(out, error) ||
            !SampleMemo_Files(SampleGrel3_AddCameras, out, error) ||
            !SampleMemo_Files(SampleBrak_AddCameras, out, error) ||
            !SampleMemo_Files(SampleVorsk_AddCameras, out, error) ||
            !SampleMemo_Files(SampleBombs_AddCameras, out, error) ||
            !SampleMemo_Files(SampleSkellion_AddCameras, out, error) ||
            !SampleMemo_Files(SamplePossess_AddCameras, out, error) ||
            !SampleMemo_Files(SampleMech4_AddCameras, out, error) ||
            !SampleMemo_Files(SampleHazards_AddCameras, out, error) ||
            !SampleMemo_Files(SampleMineCar_AddCameras, out, error) || !SampleLandings_AddCameras(1, out, error)) {
            return false;
        }
        out->push_back({"MIPATH.BND", std::move(bundle)});
        for (int camera : sample::kMinesCameras) {
            // The pillar's camera is drawn and coded with its pillar below, in the place it keeps here.
            if (camera == kSamplePillarCamera) {
                out->push_back({CameraEncoder_FileName("MI", 1, camera), {}});
                continue;
            }
            if (!AddCamera(out, "MI", camera, SamplePicture_MinesCamera(camera), error)) {
                return false;
            }
        }
        SampleAmbience_MinesForeground(out);
        // The shared art is copied, never moved, because jobs for other levels may be reading it
        // at the same moment.
        out->insert(out->end(), playArt.begin(), playArt.end());
        Append(out, std::move(sound));
        return SampleFrontEnd_Mines(out, error);
    }
    if (level == 2) {
        if (!PathBundle(2, LevelPaths(2), false, &bundle, error)) {
            return false;
        }
        out->push_back({"NEPATH.BND", std::move(bundle)});
        // The rooms append to a copy, so their sprites stay in this level and the shared list
        // remains untouched.
        SampleFiles art = playArt;
        for (const SamplePlace& place : kWorksPlaces) {
            if (!SampleMemo_Files(place.cameras, out, error) || !SampleMemo_Files(place.art, &art, error)) {
                return false;
            }
        }
        Append(out, std::move(art));
        Append(out, std::move(sound));
        return SampleFrontEnd_Mines(out, error);
    }
    if (level == sample::kDepotLevel) {
        if (!PathBundle(level, LevelPaths(level), false, &bundle, error)) {
            return false;
        }
        out->push_back({"FDPATH.BND", std::move(bundle)});
        SampleFiles art = playArt;
        // The depot's art step takes the shared list as input and adds to the copy.
        if (!SampleDepot_Cameras(out, error) || !SampleDepot_Art(playArt, &art, error) ||
            !SampleLandings_AddCameras(level, out, error)) {
            return false;
        }
        for (const SamplePlace& place : kDepotPlaces) {
            if (!place.cameras(out, error) || !place.art(&art, error)) {
                return false;
            }
        }
        Append(out, std::move(art));
        Append(out, std::move(sound));
        return SampleFrontEnd_Mines(out, error);
    }
    if (level == sample::kBreweryLevel) {
        if (!PathBundle(level, LevelPaths(level), false, &bundle, error) ||
            !SampleBrewery_Cameras(out, error) || !SampleDoorSheets_Brewery(out, error)) {
            return false;
        }
        out->push_back({"BMPATH.BND", std::move(bundle)});
        out->insert(out->end(), playArt.begin(), playArt.end());
        Append(out, std::move(sound));
        return SampleFrontEnd_Mines(out, error);
    }
    // Each branch above returns, so only an unknown level number comes here.
    return Fail(error, "the sample world has levels 0, 1, 2, 5 and 10 only");
}

// The art every level of play carries: the mines' own sprites, the hero, his items, the creatures and the
// mechanisms, the effects and the pause menu.
bool PlayArt(SampleFiles* out, std::string* error)
{
    // The list is added to, not cleared, and a failure leaves it part filled. BuildWorld calls
    // this from a single task, and the levels then only read the result.
    SampleFiles& art = *out;
    {
        if (!SampleArt_Mines(&art, error) || !SampleEffectsArt_Add(&art, error) || !SampleHero_AllFiles(&art, error) ||
            !SampleAmbience_MinesLightArt(&art) || !SampleGrelArt_Add(&art, error) || !SamplePause_Add(&art, error) ||
            !SampleTessukArt_Add(&art, error) || !SampleItems_Add(&art, error) || !SampleGibsArt_Add(&art, error) ||
            !SampleMechanisms_AddArt(&art, error) || !SampleLift_AddArt(&art, error) ||
            !SampleWelcome_AddArt(&art, error) || !SampleSaveIcon_Add(&art, error) || !SampleGrenade_Add(&art, error) ||
            !SampleBrak_AddArt(&art, error) || !SampleVorsk_AddArt(&art, error) || !SampleBombs_AddArt(&art, error) ||
            !SampleSkellion_AddArt(&art, error) || !SampleMech4_AddArt(&art, error) ||
            !SampleTessuk2_AddArt(&art, error) || !SampleHazards_AddArt(&art, error) ||
            !SampleMineCar_AddArt(&art, error) || !SampleRocks_PebbleArt(&art, error) ||
            !SampleDetectorArt_Add(&art, error) || !SampleWellLeaf_Add(&art, error) ||
            !SampleTimedBomb_AddArt(&art, error) || !SampleSentries_AddArt(&art, error) ||
            !SampleGates_AddArt(&art, error)) {
            return false;
        }
    }
    return true;
}

// The start level's archive with the given extras (the recorded demos) among its files. The level without extras
// is made once and kept; the extras go where the level takes them, unless a name of theirs is one of the level's
// own, which only a build with them in place settles.
bool StartLevelArchive(const SampleFiles& sound, const SampleFiles& startExtras, std::vector<uint8_t>* out,
                       std::string* error)
{
    // The kept level lives as long as the program, together with the outcome of its making.
    struct Made
    {
        std::once_flag once;
        bool ok = false;
        SampleFiles files;
        size_t extrasAt = 0;
        std::string error;
    };
    static Made made;
    static const SampleFiles kNone;
    // Callers that arrive at the same time wait for the first one. The lambda returns normally
    // even on failure, so a failure is remembered and not tried again. The sound of the first call
    // is the one that is kept.
    std::call_once(made.once, [&] {
        // extrasAt is an index taken before the exits are painted, so that step must not insert
        // files ahead of it.
        made.ok = LevelFiles(0, sound, kNone, kNone, &made.files, &made.error, &made.extrasAt) &&
                  SampleRoute_PaintExits(0, &made.files, &made.error);
    });
    if (!made.ok) {
        if (error) {
            *error = made.error;
        }
        return false;
    }
    // The names are compared with the finished level, including files added after the extras'
    // place. An extra called STPATH.BND, for example, sends the call to the full build.
    const bool clash = std::any_of(startExtras.begin(), startExtras.end(), [](const SampleFile& e) {
        return std::any_of(made.files.begin(), made.files.end(), [&](const SampleFile& f) { return f.name == e.name; });
    });
    if (clash) {
        SampleFiles files;
        return LevelFiles(0, sound, startExtras, kNone, &files, error) && SampleRoute_PaintExits(0, &files, error) &&
               Archive(files, out, error);
    }
    // The kept files and the extras as they lie, not copied into a list of their own.
    LvlArchiveWriter archive;
    // Fail returns false, so this yields true on success and otherwise sets the message and stops
    // the loop or all_of that uses it.
    const auto add = [&](const SampleFile& f) {
        return archive.AddView(f.name, f.bytes) || Fail(error, "level archive is full at " + f.name);
    };
    for (size_t i = 0; i < made.files.size(); ++i) {
        // The extras go in just before the file at extrasAt: with files A B C D, extrasAt 2 and
        // one extra X, the archive holds A B X C D.
        if (i == made.extrasAt && !std::all_of(startExtras.begin(), startExtras.end(), add)) {
            return false;
        }
        if (!add(made.files[i])) {
            return false;
        }
    }
    // When nothing follows the extras' place, extrasAt equals the file count and the loop never
    // meets it, so they are added at the end.
    if (made.extrasAt >= made.files.size() && !std::all_of(startExtras.begin(), startExtras.end(), add)) {
        return false;
    }
    *out = archive.Bytes();
    return true;
}

// The sound of every level, made once.
bool Sound(const SampleSoundSet** sound, std::string* error)
{
    static std::once_flag once;
    static SampleSoundSet made;
    static bool ok = false;
    static std::string why;
    // A failure is kept with its reason, and later calls report it again without rebuilding. On
    // success the caller gets a pointer to a static object, which stays valid and must not be
    // freed.
    std::call_once(once, [] { ok = SampleSound_Build(&made, &why); });
    if (!ok) {
        if (error) {
            *error = why;
        }
        return false;
    }
    *sound = &made;
    return true;
}

// Takes each file as soon as it is made (writes it); the file's bytes are let go then.
using FileSink = std::function<bool(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error)>;

// Declared ahead because SampleWorld_Build calls it before its definition. An empty only selects
// every file, and a null sink leaves the bytes in out.
bool BuildWorld(SampleFiles* out, std::string* error, const SampleFiles& startExtras,
                const std::vector<std::string>& only, const FileSink* sink);

} // namespace

bool SampleWorld_PlayPaths(std::vector<PathDescription>* out, std::string* error)
{
    out->clear();
    // The start level is left out, as it is not a level of play.
    for (int level : {1, 2, int(sample::kDepotLevel), int(sample::kBreweryLevel)}) {
        const std::vector<PathDescription> described = LevelPaths(level);
        for (int path = 1; path <= kLevelInfo[level].pathCount; ++path) {
            PathDescription desc = WrittenPath(level, path, described);
            // The test comes after WrittenPath, so a path the world does not describe still counts
            // if an exit, a player record or a landing gave it a record.
            if (!desc.records.empty()) {
                out->push_back(std::move(desc));
            }
        }
    }
    for (const std::string& file : SampleListPlaces_Files()) {
        SampleFiles cameras, art;
        // Only the paths are wanted here; the cameras and art that come with them are dropped at
        // the end of each turn.
        if (!SampleListPlaces_Rooms(file, out, &cameras, &art, error)) {
            return false;
        }
    }
    return true;
}

bool SampleWorld_Build(SampleFiles* out, std::string* error, const SampleFiles& startExtras,
                       const std::vector<std::string>& only)
{
    return BuildWorld(out, error, startExtras, only, nullptr);
}

namespace {

bool BuildWorld(SampleFiles* out, std::string* error, const SampleFiles& startExtras,
                const std::vector<std::string>& only, const FileSink* sink)
{
    out->clear();
    // A name in only that matches no file selects nothing and raises no error.
    const auto wanted = [&](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const SampleSoundSet* soundSet = nullptr;
    // The sounds are built before any job exists, even when the chosen file does not use them, so
    // the jobs can share them without waiting.
    if (!Sound(&soundSet, error)) {
        return false;
    }
    const SampleSoundSet& sound = *soundSet;
    // The files are made by a few workers, one a processor, so that memory freed by one file serves the next;
    // the levels of play share their art, drawn once on a thread of its own.
    struct Job
    {
        std::string name;
        std::function<bool()> make;
        bool late = false; // waits for the shared art: queued after the others
        bool ok = false;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    // Each make keeps a reference to its own job. A list does not move its elements as it grows; a
    // vector would leave those references dangling.
    std::list<Job> jobs;
    const auto start = [&](std::string name, auto&& make) {
        // An unwanted name adds no job, so callers compare the list's size before and after to
        // learn whether there is one to mark.
        if (!wanted(name)) {
            return;
        }
        Job& job = jobs.emplace_back();
        job.name = std::move(name);
        job.make = [&job, make] { return make(&job.bytes, &job.error); };
    };
    SampleFiles playArt;
    std::string playArtError;
    const std::pair<int, const char*> levels[] = {
        {0, "st.lvl"}, {1, "mi.lvl"}, {2, "ne.lvl"}, {sample::kDepotLevel, "fd.lvl"}, {sample::kBreweryLevel, "bm.lvl"}};
    // The start level is skipped by the + 1, because it does not use the shared art. With only set
    // to sounds.dat this is false and nothing is drawn.
    const bool needArt = std::any_of(std::begin(levels) + 1, std::end(levels), [&](const auto& l) { return wanted(l.second); }) ||
                         std::any_of(SampleAttract_Levels().begin(), SampleAttract_Levels().end(),
                                     [&](const SampleAttractLevel& a) { return wanted(a.file); }) ||
                         std::any_of(SampleListPlaces_Files().begin(), SampleListPlaces_Files().end(), wanted);
    // The future is shared because many jobs call get on it. When no art is needed the task is
    // deferred, and the first get runs it and returns true at once. The list and error text are
    // declared earlier, so they outlive the task that fills them.
    std::shared_future<bool> playArtDone =
        std::async(needArt ? std::launch::async : std::launch::deferred,
                   [&] { return !needArt || PlayArt(&playArt, &playArtError); });
    // This runs parallel to levels and is read with the same index, so a level added to one needs
    // an entry at the same place in the other.
    const SampleFiles* levelSound[] = {&sound.startLevel, &sound.mines, &sound.works, &sound.depot, &sound.brewery};
    for (size_t i = 0; i < std::size(levels); ++i) {
        const int level = levels[i].first;
        const size_t before = jobs.size();
        // level and i are captured by value because the loop changes them before the job runs. The
        // rest is captured by reference, which holds because the threads are joined before this
        // function returns.
        start(levels[i].second, [&, level, i](std::vector<uint8_t>* bytes, std::string* why) {
            // Returning from get also guarantees that the finished art list is visible to this
            // thread; from then on it is only read.
            if (level != 0 && !playArtDone.get()) {
                *why = playArtError;
                return false;
            }
            if (level == 0) {
                return StartLevelArchive(*levelSound[i], startExtras, bytes, why);
            }
            SampleFiles files;
            return LevelFiles(level, *levelSound[i], startExtras, playArt, &files, why) &&
                   SampleRoute_PaintExits(level, &files, why) && Archive(files, bytes, why);
        });
        // Without this check, back() would mark an unrelated job as late whenever this level was
        // not wanted.
        if (jobs.size() > before) {
            jobs.back().late = level != 0;
        }
    }
    for (const SampleAttractLevel& attract : SampleAttract_Levels()) {
        const size_t before = jobs.size();
        // The entry is copied into the closure, so the job does not depend on the loop variable.
        start(attract.file, [&, attract](std::vector<uint8_t>* bytes, std::string* why) {
            if (!playArtDone.get()) {
                *why = playArtError;
                return false;
            }
            return SampleAttract_Archive(attract, sound, playArt, bytes, why);
        });
        if (jobs.size() > before) {
            jobs.back().late = true;
        }
    }
    for (const std::string& file : SampleListPlaces_Files()) {
        const size_t before = jobs.size();
        start(file, [&, file](std::vector<uint8_t>* bytes, std::string* why) {
            if (!playArtDone.get()) {
                *why = playArtError;
                return false;
            }
            return SampleListPlaces_Archive(file, sound, playArt, bytes, why);
        });
        if (jobs.size() > before) {
            jobs.back().late = true;
        }
    }
    // The credits need the sounds but not the shared art, so the job stays among the early ones.
    start("cr.lvl", [&](std::vector<uint8_t>* bytes, std::string* why) {
        return SampleFrontEnd_CreditsArchive(sound.startLevel, bytes, why);
    });
    // The bytes are copied, since the sound set is kept for later builds.
    start("sounds.dat", [&](std::vector<uint8_t>* bytes, std::string*) {
        *bytes = sound.soundsDat;
        return true;
    });
    // The movies carry their own names; they are made with the whole set only.
    for (SampleFile (*make)() : {SampleMovie_PictureLogo, SampleMovie_SoundLogo, SampleHeroPlaces_StoryMovie,
                                  SampleFilm_Awakening, SampleFilm_Story, SampleFilm_Road, SampleFilm_Guards}) {
        // A movie's name is known only once it has been made, so it cannot be checked against only
        // beforehand.
        if (only.empty()) {
            Job& job = jobs.emplace_back();
            job.make = [&job, make] {
                SampleFile file = make();
                job.name = std::move(file.name);
                job.bytes = std::move(file.bytes);
                return true;
            };
        }
    }
    if (only.empty()) {
        for (const std::string& stem : SamplePassageFilms_Stems()) {
            Job& job = jobs.emplace_back();
            job.name = stem + ".qvv";
            job.make = [&job, stem] {
                job.bytes = SamplePassageFilms_Make(stem).bytes;
                return true;
            };
        }
        std::vector<std::string> notCards = {"PXNLOGO", "QVLOGO", "MIMV01", "MIMV24", "STMV01", "STMV04", "STMV05"};
        // The passage films were queued just above under the same stem and ending; a card for one
        // of them would be a second file of that name.
        for (const std::string& stem : SamplePassageFilms_Stems()) {
            notCards.push_back(stem);
        }
        for (const std::string& stem : SampleMovie_CardStems(notCards)) {
            Job& job = jobs.emplace_back();
            job.name = stem + ".qvv";
            job.make = [&job, stem] {
                job.bytes = SampleMovie_Card(stem).bytes;
                return true;
            };
        }
    }
    // The wrapping comes after the last job is queued, so it covers all of them. The old make is
    // moved into the new closure, which then replaces it.
    if (sink) {
        for (Job& job : jobs) {
            job.make = [&job, make = std::move(job.make), sink] {
                // The sink runs on the worker threads, so it can be called for several files at
                // once. The name is read only after make, because the movies set theirs there.
                if (!make() || !(*sink)(job.name, job.bytes, &job.error)) {
                    return false;
                }
                // Swapping with an empty vector gives the memory back at once; clear would keep
                // the capacity until the job list is destroyed.
                std::vector<uint8_t>().swap(job.bytes);
                return true;
            };
        }
    }
    RunJobs(jobs);
    bool ok = true;
    // One failure does not stop the other jobs. The error reported is that of the first failed job
    // in queue order, so it does not depend on which thread finished first.
    for (Job& job : jobs) {
        if (!job.ok && ok) {
            ok = Fail(error, job.error);
        }
        // Failed jobs are listed too, so out is complete only when the result is true. With a
        // sink, files that succeeded appear by name with no bytes.
        out->push_back({job.name, std::move(job.bytes)});
    }
    // If no job asked for the art, this is the first get and it runs the deferred task, which
    // succeeds without drawing. The test on ok keeps an earlier message from being replaced.
    if (!playArtDone.get() && ok) {
        ok = Fail(error, playArtError);
    }
    return ok;
}

} // namespace

bool SampleWorld_Write(const std::filesystem::path& directory, std::string* error, const SampleFiles& startExtras,
                       const std::vector<std::string>& only)
{
    // Each file is written when it is made, so that the whole set is never held at once; after a failure the
    // files made before it may be there.
    const FileSink write = [&](const std::string& name, const std::vector<uint8_t>& bytes, std::string* why) {
        // why belongs to the job being written, so threads that fail together do not write to the
        // same string.
        return DataKit_WriteFile(directory / name, bytes) || Fail(why, "cannot write " + (directory / name).string());
    };
    // The list only satisfies BuildWorld: written files leave just their names in it, and it is
    // dropped on return.
    SampleFiles files;
    return BuildWorld(&files, error, startExtras, only, &write);
}
