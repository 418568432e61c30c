// Object-id map: 101 chains in the game, newest node first.
#include "engine/core/ObjectIdMap.h"

#include "platform/faults.h"

#include <new>

ObjectIdMap::ObjectIdMap(uint32_t bucketCount_)
{
    // The trailing parentheses null every chain head. A count of 0 is raised to 1 because Bucket
    // divides by it; a failed allocation leaves bucketCount 0, which the other methods test before
    // calling Bucket.
    buckets = new (std::nothrow) ObjectIdNode*[bucketCount_ > 0 ? bucketCount_ : 1]();
    bucketCount = buckets ? (bucketCount_ > 0 ? bucketCount_ : 1) : 0;
}

ObjectIdMap::~ObjectIdMap()
{
    for (uint32_t b = 0; b < bucketCount; ++b) {
        ObjectIdNode* node = buckets[b];
        while (node) {
            ObjectIdNode* next = node->next;
            delete node;
            node = next;
        }
    }
    // Spare nodes belong to no chain, so the loop above does not reach them. The objects
    // themselves are not owned and are left alone.
    while (ObjectIdNode* node = spare_) {
        spare_ = node->next;
        delete node;
    }
    delete[] buckets;
}

ObjectIdNode* ObjectIdMap::FindNode(int32_t id, ObjectIdNode** previous) const
{
    ObjectIdNode* before = nullptr;
    if (bucketCount == 0) {
        return nullptr;
    }
    for (ObjectIdNode* node = buckets[Bucket(id)]; node; node = node->next) {
        if (node->id == id) {
            if (previous) {
                *previous = before;
            }
            return node;
        }
        before = node;
    }
    return nullptr;
}

bool ObjectIdMap::Insert(int32_t id, GameObject* object)
{
    if (bucketCount == 0 || Fault_Hit("ObjectIdMap.Insert")) {
        return false;
    }
    // A reference to the chain head: the new node must take the old head as its next before head
    // is overwritten.
    ObjectIdNode*& head = buckets[Bucket(id)];
    ObjectIdNode* node = spare_;
    if (node) {
        spare_ = node->next;
        *node = ObjectIdNode{id, object, head};
    } else {
        node = new (std::nothrow) ObjectIdNode{id, object, head};
        if (!node) {
            return false;
        }
    }
    head = node;
    return true;
}

int16_t ObjectIdMap::Remove(int32_t id, GameObject* object)
{
    if (bucketCount == 0) {
        return 0;
    }
    ObjectIdNode* before = nullptr;
    for (ObjectIdNode* node = buckets[Bucket(id)]; node; node = node->next) {
        if (node->id == id && node->object == object) {
            (before ? before->next : buckets[Bucket(id)]) = node->next;
            // The link can be reused for the spare list only now that the chain has been joined
            // around the node.
            node->next = spare_;
            spare_ = node;
            return 1;
        }
        before = node;
    }
    return 0;
}

GameObject* ObjectIdMap::Find(int32_t id) const
{
    // Id -1 is never found, even if a node was inserted under it.
    if (id == -1) {
        return nullptr;
    }
    ObjectIdNode* node = FindNode(id, nullptr);
    return node ? node->object : nullptr;
}
