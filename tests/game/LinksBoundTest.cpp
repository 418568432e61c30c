// After Game_Install every slot of every table by which one folder calls another holds a function, but for the
// slots named below, each with the issue that binds it.
#include "game/GameInstall.h"
#include "hero/KivLinks.h"
#include "tests/harness/LinkTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// Today's empty slots and the issue that fills each.
const std::map<std::string, int> kUnboundToday = {};

bool Holds(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

TEST(LinksBoundTest, EverySlotIsBoundAfterInstall)
{
    LinkTablesGuard guard;
    Game_Install();
    const std::vector<std::string> empty = LinkTables_EmptySlots();
    for (const std::string& slot : empty) {
        EXPECT_TRUE(kUnboundToday.count(slot)) << slot << " is empty after Game_Install";
    }
    for (const auto& [slot, issue] : kUnboundToday) {
        EXPECT_TRUE(Holds(empty, slot)) << slot << " is bound now: take it off the list (issue " << issue << ")";
    }
}

// The check names a slot that is empty, and the snapshot names a slot that was swapped and puts it back.
TEST(LinksBoundTest, AnEmptyOrSwappedSlotIsNamed)
{
    LinkTablesGuard guard;
    Game_Install();
    const LinkSnapshot installed = LinkTables_Snapshot();
    gKivLinks.fartCloud = nullptr;
    EXPECT_TRUE(Holds(LinkTables_EmptySlots(), "gKivLinks.fartCloud"));
    gKivLinks.fartCloud = [](Kiv*) {};
    EXPECT_FALSE(Holds(LinkTables_EmptySlots(), "gKivLinks.fartCloud"));
    EXPECT_EQ(LinkTables_ChangedSince(installed), std::vector<std::string>{"gKivLinks.fartCloud"});
    LinkTables_Restore(installed);
    EXPECT_TRUE(LinkTables_ChangedSince(installed).empty());
}
