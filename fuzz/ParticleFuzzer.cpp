// The particle loader on any property list, then a second of the emitter running and drawn.
#include "FuzzSupport.h"
#include "engine/Director.h"
#include "engine/ParticleSystem.h"
#include "engine/Plist.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    harness::Harness::Options options;
    options.framePixels = {72, 128};
    options.render = true;
    options.drawEveryFrame = true;
    harness::Harness& h = fuzz::harnessFor(options);
    const engine::PlistLoad load = engine::parsePlist(fuzz::bytes(data, size), "fuzz_particle.plist");
    if (!load) {
        return 0;
    }
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().replaceScene(scene);
    h.stepFrames(1);
    // Held: an emitter whose time is over removes itself from the scene.
    if (engine::RefPtr<engine::ParticleSystem> system{
            engine::ParticleSystem::createWithDictionary(*load.root, "fuzz_particle.plist", "")}) {
        system->setPosition(288, 512);
        scene->addChild(system.get());
        h.stepFrames(50);
        system->setPosition(100, 100);
        h.stepFrames(5);
    }
    return 0;
}
