// The property-list reader on any bytes: it returns a tree or an error, and every accessor of the tree
// answers without failing.
#include "FuzzSupport.h"
#include "engine/Log.h"
#include "engine/Plist.h"

namespace {

size_t walk(const engine::PlistValue& value, int depth) {
    size_t seen = 1;
    (void)value.number();
    (void)value.integer();
    (void)value.real();
    (void)value.boolean();
    (void)value.string().size();
    (void)value.find("maxParticles");
    (void)value.at(0);
    if (depth > 64) {
        return seen;
    }
    for (const auto& [key, child] : value.dict()) {
        (void)key.size();
        seen += walk(child, depth + 1);
    }
    for (const engine::PlistValue& child : value.array()) {
        seen += walk(child, depth + 1);
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogToStderr(false);
        return true;
    }();
    (void)quiet;
    const engine::PlistLoad load = engine::parsePlist(fuzz::bytes(data, size), "fuzz.plist");
    if (load) {
        walk(*load.root, 0);
    } else if (load.error.empty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
