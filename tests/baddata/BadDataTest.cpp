// Every file of the sample world damaged in turn: the real program runs headless on a copy with that one file cut
// short or with bytes inverted, through a stretch of play that reads the file. Wherever the damage lands, the run
// ends by itself, without a crash or a sanitizer's report, either having gone on without the broken part (status
// 0) or with status 1 and an error naming the file.
// KIV_BAD_DATA_PROGRAM names the program, KIV_BAD_DATA_SAMPLE the sample data directory, whose files make the
// cases when the test program starts.
#include "engine/resources/LvlArchive.h"
#include "engine/world/LevelInfo.h"
#include "tools/mksample/SampleHeroPlaces.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

enum class Damage { Cut, FlipHead, FlipBody };

const char* DamageName(Damage d)
{
    return d == Damage::Cut ? "cut" : d == Damage::FlipHead ? "flip_head" : "flip_body";
}

void Invert(std::vector<char>& bytes, size_t from, size_t count)
{
    for (size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
        bytes[i] = char(~bytes[i]);
    }
}

// Cut: a little over half is kept, so that the cut falls inside a sector. FlipHead: from byte 20, past the first
// header words (a level archive's entry count among them), into the header's rest and the first index entries.
// FlipBody: 4 KiB in the middle, two sectors of whatever the file holds there.
void Apply(Damage d, std::vector<char>& bytes)
{
    switch (d) {
    case Damage::Cut:
        bytes.resize(std::min(bytes.size() - 1, bytes.size() / 2 + 777));
        break;
    case Damage::FlipHead:
        Invert(bytes, std::min<size_t>(20, bytes.size() / 4), 64);
        break;
    case Damage::FlipBody:
        Invert(bytes, bytes.size() / 2 - std::min<size_t>(2048, bytes.size() / 4), 4096);
        break;
    }
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// What the run does so that the file is read.
struct Plan
{
    std::string what;
    int frames = 600;
    std::string goTo;
    std::string input; // script under tests/baddata
    std::vector<std::string> args;
};

// The level whose archive the file is, or -1.
int LevelOfArchive(const std::string& file)
{
    for (int level = 0; level < kLevelCount; ++level) {
        char name[32];
        LvlArchive_FileName(kLevelInfo[level].archives[0].name, name, sizeof name);
        if (Lower(name) == Lower(file)) {
            return level;
        }
    }
    return -1;
}

Plan PlanFor(const std::string& file)
{
    // The start level is read at the start; the places of the other levels are entered straight away.
    static const std::map<int, std::string> kPlaces = {{1, "60:1,1,4"}, {2, "60:2,7,1"},  {4, "60:4,6,3"},
                                                       {6, "60:6,1,4"}, {9, "60:9,16,6"}, {16, "60:16,1,1"}};
    const int level = LevelOfArchive(file);
    if (level > 0) {
        // A level without a place here is tried at camera 1 of its path 1.
        const auto place = kPlaces.find(level);
        Plan plan;
        plan.what = "level " + std::to_string(level);
        plan.frames = 200;
        plan.goTo = place != kPlaces.end() ? place->second : "60:" + std::to_string(level) + ",1,1";
        return plan;
    }
    // The mines' story stone plays this movie: free movement (Tab) carries the hero from the tunnel's start to
    // camera 7, where he walks up to the stone and presses Up.
    const MovieEntry* story = LevelInfo_GetMovie(1, kSampleStoryStoneMovie);
    if (story && story->fileName &&
        Lower(fs::path(file).stem().string()) == Lower(fs::path(story->fileName).stem().string())) {
        Plan plan;
        plan.what = "story stone";
        plan.frames = 700;
        plan.goTo = "60:1,1,4";
        plan.input = "story_stone.input";
        plan.args = {"-qvcheat"};
        return plan;
    }
    // Everything else is read on the start screen, which after five seconds plays the logo movies.
    Plan plan;
    plan.what = "start screen";
    return plan;
}

struct Outcome
{
    bool ended = false; // false: killed as hung
    int status = -1;    // exit status, or -1
    int signal = 0;     // the signal that ended it
    std::string stderrText;
};

Outcome RunProgram(const fs::path& dir, const Plan& plan)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("KIV_", 0) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("KIV_HOST=headless");
    env.push_back("KIV_FRAMES=" + std::to_string(plan.frames));
    if (!plan.goTo.empty()) {
        env.push_back("KIV_GOTO=" + plan.goTo);
    }
    if (!plan.input.empty()) {
        env.push_back("KIV_INPUT=" + (fs::path(KIV_SOURCE_DIR) / "tests/baddata" / plan.input).string());
    }
    std::vector<char*> envp;
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = {Env("KIV_BAD_DATA_PROGRAM")};
    args.insert(args.end(), plan.args.begin(), plan.args.end());
    std::vector<char*> argv;
    for (std::string& s : args) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    const fs::path errPath = dir / "stderr.txt";
    Outcome out;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0 || !std::freopen(errPath.c_str(), "w", stderr) ||
            !std::freopen("/dev/null", "w", stdout)) {
            _exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) {
        out.stderrText = "fork failed";
        return out;
    }
    // A run takes well under a second in a release build; the limit is for sanitizer builds on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    int wstatus = 0;
    for (;;) {
        const pid_t got = ::waitpid(pid, &wstatus, WNOHANG);
        if (got == pid) {
            out.ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (out.ended && WIFEXITED(wstatus)) {
        out.status = WEXITSTATUS(wstatus);
    } else if (out.ended && WIFSIGNALED(wstatus)) {
        out.signal = WTERMSIG(wstatus);
    }
    std::ifstream err(errPath, std::ios::binary);
    out.stderrText.assign(std::istreambuf_iterator<char>(err), {});
    return out;
}

struct Case
{
    std::string file;
    Damage damage;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    std::error_code ec;
    std::vector<std::string> files;
    // Movies that no run of the table plays are left out: the logos and the story stone's film damage the same
    // reader.
    const MovieEntry* story = LevelInfo_GetMovie(1, kSampleStoryStoneMovie);
    const std::string storyStem = story && story->fileName ? Lower(fs::path(story->fileName).stem().string()) : "";
    const auto played = [&](const fs::path& f) {
        const std::string stem = Lower(f.stem().string());
        return Lower(f.extension().string()) != ".qvv" || stem == "pxnlogo" || stem == "qvlogo" || stem == storyStem;
    };
    for (const fs::directory_entry& e : fs::directory_iterator(Env("KIV_BAD_DATA_SAMPLE"), ec)) {
        if (e.is_regular_file() && played(e.path())) {
            files.push_back(e.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        for (Damage d : {Damage::Cut, Damage::FlipHead, Damage::FlipBody}) {
            cases.push_back({f, d});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.file + "_" + DamageName(info.param.damage);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

class BadDataTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() /
              ("kiv_bad_data_" + std::to_string(::getpid()) + "_" + name.substr(name.rfind('/') + 1));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(Env("KIV_BAD_DATA_SAMPLE"), dir, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
};

TEST_P(BadDataTest, EndsCleanlyNamingTheFile)
{
    const Case& c = GetParam();
    const fs::path target = dir / c.file;
    std::vector<char> bytes;
    {
        std::ifstream in(target, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(bytes.empty()) << c.file;
    Apply(c.damage, bytes);
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << target;
    }

    const Plan plan = PlanFor(c.file);
    const Outcome o = RunProgram(dir, plan);
    const std::string& err = o.stderrText;
    // One line for the log: how the run ended and the first thing it said.
    std::string ending = !o.ended   ? "hung"
                         : o.signal ? "signal " + std::to_string(o.signal)
                                    : "status " + std::to_string(o.status);
    if (!err.empty()) {
        ending += ": " + err.substr(0, err.find('\n'));
    }
    std::printf("%s %s (%s): %s\n", c.file.c_str(), DamageName(c.damage), plan.what.c_str(), ending.c_str());

    ASSERT_TRUE(o.ended) << "still running after the time limit\n" << err;
    EXPECT_EQ(o.signal, 0) << "crashed\n" << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
    EXPECT_TRUE(o.status == 0 || o.status == 1) << "status " << o.status << "\n" << err;
    if (o.status == 1) {
        EXPECT_NE(Lower(err).find(Lower(c.file)), std::string::npos) << "the error does not name the file\n" << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadDataTest, ::testing::ValuesIn(Cases()), CaseName);

TEST(BadDataSample, IsThere)
{
    EXPECT_FALSE(Cases().empty()) << "no files in the sample directory \"" << Env("KIV_BAD_DATA_SAMPLE") << '"';
    EXPECT_TRUE(fs::is_regular_file(Env("KIV_BAD_DATA_PROGRAM"))) << Env("KIV_BAD_DATA_PROGRAM");
}

} // namespace
