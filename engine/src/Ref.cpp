/*
 * Counts references by hand: release deletes the object at zero, and autorelease defers one
 * release until ReleasePool::drain runs.
 */
#include "engine/Ref.h"

#include "engine/Log.h"

#include <cassert>
#include <vector>

namespace engine {
namespace {

std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
}

} // namespace

Ref::~Ref() = default;

void Ref::retain() {
    assert(m_referenceCount > 0 && "retain() on an object that was already freed");
    ++m_referenceCount;
}

void Ref::release() {
    assert(m_referenceCount > 0 && "release() called more often than retain()");
    if (--m_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    ReleasePool::add(this);
    return this;
}

void ReleasePool::add(Ref* object) {
    // Takes no reference and allows duplicates: an object added twice is released twice.
    pool().push_back(object);
}

void ReleasePool::drain() {
    // Releasing can free objects whose destructors autorelease others: loop until quiet.
    while (!pool().empty()) {
        std::vector<Ref*> batch;
        // Emptying the pool first sends late additions to the next batch, so the vector being
        // iterated never grows.
        batch.swap(pool());
        for (Ref* object : batch) {
            object->release();
        }
    }
}

size_t ReleasePool::pendingCount() {
    return pool().size();
}

} // namespace engine
