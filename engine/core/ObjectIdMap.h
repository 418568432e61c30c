// Chained hash map from object id to object, through which objects find one another every frame.
#pragma once

#include <cstdint>

class GameObject;

struct ObjectIdNode
{
    int32_t id;
    GameObject* object;
    ObjectIdNode* next;
};

class ObjectIdMap
{
public:
    explicit ObjectIdMap(uint32_t bucketCount);
    ~ObjectIdMap();
    ObjectIdMap(const ObjectIdMap&) = delete;
    ObjectIdMap& operator=(const ObjectIdMap&) = delete;

    uint32_t Bucket(int32_t id) const { return uint32_t(id) % bucketCount; }
    // First node of the id; previous gets the node before it (null when it heads its chain).
    ObjectIdNode* FindNode(int32_t id, ObjectIdNode** previous) const;
    // Adds a node at the head of the id's chain, so the newest object of a repeated id is found first.
    // False when the node cannot be allocated.
    bool Insert(int32_t id, GameObject* object);
    // Unlinks the node that maps id to this very object (ids repeat after a quick load); 1 when found.
    int16_t Remove(int32_t id, GameObject* object);
    GameObject* Find(int32_t id) const;

    uint32_t bucketCount = 0;
    ObjectIdNode** buckets = nullptr;

private:
    // Nodes of removed ids, kept for the next insert: objects come and go every few frames (splashes, sparks).
    ObjectIdNode* spare_ = nullptr;
};
