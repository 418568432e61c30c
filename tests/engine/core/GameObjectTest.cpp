// Base object: what a fresh object holds, registration, destruction and the default camera change.
#include "engine/core/GameObject.h"
#include "engine/core/EventBoard.h"
#include "engine/world/MapManager.h"
#include "platform/faults.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Checks the bookkeeping of the base object: the fields and id it starts with, its entries in the
// global id map and object list, what destruction undoes, and when a camera change marks it dead.
// Objects register themselves while being constructed, so the lists are booted before each test. A
// test that destroys a listed object itself first takes it off the list, so that the shutdown does
// not meet it again.
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly)); }
    void TearDown() override { Harness_Shutdown(); }
};

TEST_F(GameObjectTest, FreshObjectIsEnabledOnlyAndTakesTheNextId)
{
    auto* first = new RecordingObject(nullptr, "a");
    auto* second = new RecordingObject(nullptr, "b");
    EXPECT_EQ(second->flags, ObjectFlag::UpdateEnabled);
    EXPECT_EQ(second->type, uint16_t(ObjectType::None));
    EXPECT_EQ(second->updateDelay, 0);
    // Ids are compared with each other, so the test does not depend on where the counter starts.
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(second->originalId, second->id);
    EXPECT_EQ(gNextObjectId, second->id + 1);
    EXPECT_EQ(gObjectIds->Find(second->id), second);
    EXPECT_EQ(Harness_Objects(), (std::vector<GameObject*>{first, second}));
}

TEST_F(GameObjectTest, ResourceSlotsStartNull)
{
    struct Slotted : GameObject
    {
        // The second argument is the number of resource slots. They count as used from the start,
        // though each holds null.
        Slotted() : GameObject(1, 3) {}
    };
    auto* object = new Slotted();
    EXPECT_EQ(object->resources.count, 3);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(object->resources.items[i], nullptr);
    }
}

TEST_F(GameObjectTest, DestroyedObjectIsNotFoundAndNamedByNoEvent)
{
    auto* object = new RecordingObject(nullptr, "gone");
    // Copied now because the object cannot be read once it has been destroyed.
    const int32_t id = object->id;
    // A posted event can be read only after a flip. Noise is readable and Alarm still waiting when
    // the object goes, so both sides of the board have to forget it.
    EventBoard_Post(Event::Noise, object);
    EventBoard_Flip();
    EventBoard_Post(Event::Alarm, object);
    ASSERT_EQ(EventBoard_Get(Event::Noise), object);
    gObjectList->Remove(object);
    object->Destroy(1);
    EXPECT_EQ(gObjectIds->Find(id), nullptr);
    EXPECT_EQ(EventBoard_Get(Event::Noise), nullptr);
    EventBoard_Flip();
    EXPECT_EQ(EventBoard_Get(Event::Alarm), nullptr);
}

TEST_F(GameObjectTest, ObjectThatCannotJoinTheListIsMarkedFailed)
{
    // Fills the list exactly to its capacity, so the next object needs the list to grow.
    for (int i = 0; i < gObjectList->capacity; ++i) {
        new RecordingObject(nullptr, "filler");
    }
    Fault_Arm("PtrArray.Alloc", 0, -1); // the list cannot grow
    auto* object = new RecordingObject(nullptr, "left out");
    Fault_DisarmAll();
    EXPECT_TRUE(object->Has(ObjectFlag::ConstructionFailed));
    EXPECT_FALSE(Harness_IsLive(object));
    // The object never got into the list, so no delete pass would reach it and the test destroys
    // it itself.
    object->Destroy(1);
}

TEST_F(GameObjectTest, FindIdByOriginalId)
{
    auto* a = new RecordingObject(nullptr, "a");
    auto* b = new RecordingObject(nullptr, "b");
    // Now the two ids of b differ, which shows that the search goes by the original id but returns
    // the current one. No match gives -1.
    b->originalId = 0x12345;
    EXPECT_EQ(GameObject::FindIdByOriginalId(0x12345), b->id);
    EXPECT_EQ(GameObject::FindIdByOriginalId(a->id), a->id);
    EXPECT_EQ(GameObject::FindIdByOriginalId(-1), -1);
    EXPECT_EQ(GameObject::FindIdByOriginalId(0x54321), -1);
}

TEST_F(GameObjectTest, DefaultCameraChangeKeepsObjectsWithinTheirPath)
{
    gMapManager.Init(3, 2, 1, 0, 0, 0);
    struct Case
    {
        int16_t level, path, camera;
        bool dies;
    } cases[] = {
        {3, 2, 5, false}, // another camera of the same path
        {3, 4, 1, true},  // another path
        {5, 2, 1, true},  // another level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << "/" << c.path << "/" << c.camera);
        // A new object for each case, since a Dead flag from an earlier case would otherwise carry
        // over.
        auto* object = new RecordingObject(nullptr, "o");
        gMapManager.RequestChange(c.level, c.path, c.camera, 0, 0, 0);
        object->OnCameraChange();
        EXPECT_EQ(object->Has(ObjectFlag::Dead), c.dies);
    }
}

} // namespace
