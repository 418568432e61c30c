// Main of the test programs: the game's tables go into the engine before any test runs, as in the program.
// A test that leaves a link or service slot other than it found it fails the program, naming the slot, and the
// tables are put back for the tests after it.
#include "game/GameInstall.h"
#include "platform/host/Host.h"
#include "tests/harness/LinkTables.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class LinkTablesListener : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        snapshot_ = LinkTables_Snapshot();
        host_ = Host_Get();
    }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        // A fixture's host is gone with the fixture: the next test must not reach it through the host slot.
        Host_Set(host_);
        const std::vector<std::string> changed = LinkTables_ChangedSince(snapshot_);
        if (changed.empty()) {
            return;
        }
        failed = true;
        std::fprintf(stderr, "%s.%s left link slots changed (put the real ones back):", info.test_suite_name(),
                     info.name());
        for (const std::string& slot : changed) {
            std::fprintf(stderr, " %s", slot.c_str());
        }
        std::fprintf(stderr, "\n");
        LinkTables_Restore(snapshot_);
    }

    bool failed = false;

private:
    LinkSnapshot snapshot_;
    Host* host_ = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    Game_Install();
    testing::InitGoogleTest(&argc, argv);
    auto* listener = new LinkTablesListener;
    testing::UnitTest::GetInstance()->listeners().Append(listener);
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : listener->failed ? 1 : 0;
}
