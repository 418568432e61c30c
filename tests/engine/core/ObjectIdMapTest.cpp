// Object-id map: shared buckets, repeated ids (as after a quick load) and failed node allocation.
#include "engine/core/ObjectIdMap.h"
#include "engine/core/EventBoard.h"
#include "engine/core/GameObject.h"
#include "platform/faults.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

GameObject* Obj(intptr_t v)
{
    return reinterpret_cast<GameObject*>(v);
}

TEST(ObjectIdMapTest, IdsSharingABucketAreToldApartByTheChain)
{
    ObjectIdMap map(101);
    EXPECT_EQ(map.Bucket(0), map.Bucket(101));
    EXPECT_EQ(map.Bucket(0), map.Bucket(202));
    EXPECT_EQ(map.Bucket(-1), 4294967295u % 101);
    ASSERT_TRUE(map.Insert(0, Obj(0x10)));
    ASSERT_TRUE(map.Insert(101, Obj(0x20)));
    ASSERT_TRUE(map.Insert(202, Obj(0x30)));
    EXPECT_EQ(map.Find(0), Obj(0x10));
    EXPECT_EQ(map.Find(101), Obj(0x20));
    EXPECT_EQ(map.Find(202), Obj(0x30));
    EXPECT_EQ(map.Find(303), nullptr);

    ObjectIdNode* previous = nullptr;
    ObjectIdNode* node = map.FindNode(202, &previous);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(previous, nullptr); // newest node heads the chain
    node = map.FindNode(0, &previous);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->id, 101);

    EXPECT_EQ(map.Remove(101, Obj(0x20)), 1);
    EXPECT_EQ(map.Find(101), nullptr);
    EXPECT_EQ(map.Find(0), Obj(0x10));
    EXPECT_EQ(map.Find(202), Obj(0x30));
    EXPECT_EQ(map.Remove(101, Obj(0x20)), 0);
}

TEST(ObjectIdMapTest, MinusOneIsNeverLookedUp)
{
    ObjectIdMap map(101);
    ASSERT_TRUE(map.Insert(-1, Obj(0x10)));
    EXPECT_EQ(map.Find(-1), nullptr);
}

TEST(ObjectIdMapTest, RepeatedIdRemovesTheNodeOfThatObject)
{
    ObjectIdMap map(101);
    ASSERT_TRUE(map.Insert(7, Obj(0x10))); // older object
    ASSERT_TRUE(map.Insert(7, Obj(0x20))); // a newer one given the same id
    EXPECT_EQ(map.Find(7), Obj(0x20));

    // The older object goes first: the newer one must stay reachable and no node may name the old one.
    EXPECT_EQ(map.Remove(7, Obj(0x10)), 1);
    EXPECT_EQ(map.Find(7), Obj(0x20));
    EXPECT_EQ(map.Remove(7, Obj(0x10)), 0);
    EXPECT_EQ(map.Remove(7, Obj(0x20)), 1);
    EXPECT_EQ(map.Find(7), nullptr);
}

TEST(ObjectIdMapTest, DestroyingAnOlderObjectOfARepeatedIdKeepsTheNewerOne)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
    auto* older = new RecordingObject(nullptr, "older");
    gNextObjectId = older->id; // as a quick load puts back an earlier counter
    auto* newer = new RecordingObject(nullptr, "newer");
    ASSERT_EQ(newer->id, older->id);
    EXPECT_EQ(gObjectIds->Find(newer->id), newer);

    gObjectList->Remove(older);
    older->Destroy(1);
    EXPECT_EQ(gObjectIds->Find(newer->id), newer);

    const int32_t id = newer->id;
    gObjectList->Remove(newer);
    newer->Destroy(1);
    EXPECT_EQ(gObjectIds->Find(id), nullptr);
    Harness_Shutdown();
}

TEST(ObjectIdMapTest, FailedNodeAllocationMarksTheObjectFailed)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
    Fault_Arm("ObjectIdMap.Insert", 0);
    auto* object = new RecordingObject(nullptr, "unmapped");
    EXPECT_TRUE(object->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(object->Has(ObjectFlag::Dead));
    EXPECT_EQ(gObjectIds->Find(object->id), nullptr);
    // The frame's delete pass takes it away like any dead object.
    Harness_StepFrames(1);
    EXPECT_FALSE(Harness_IsLive(object));
    Harness_Shutdown();
}

} // namespace
