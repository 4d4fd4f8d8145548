// The per-frame cost of the scene graph's update: a tree of 500 nodes, each running actions.
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Store.h"

#include <benchmark/benchmark.h>

using namespace engine;

static void frameOf500NodesRunningActions(benchmark::State& state) {
    Director& director = Director::instance();
    Scene* scene = Scene::create();
    director.runWithScene(scene);
    director.step();
    // 25 groups of 20: nested like the game's layers, each node with a move, a fade and a scale loop.
    for (int group = 0; group < 25; ++group) {
        Node* layer = Node::create();
        scene->addChild(layer, group);
        for (int i = 0; i < 19; ++i) {
            Node* node = Node::create();
            node->setPosition(static_cast<float>(i * 10), static_cast<float>(group * 20));
            layer->addChild(node, i);
            node->runAction(RepeatForever::create(
                Sequence::create(MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {-10, 0}))));
            node->runAction(RepeatForever::create(
                Sequence::create(FadeTo::create(0.3f, 100), FadeTo::create(0.3f, 255))));
            node->runAction(RepeatForever::create(Sequence::create(
                EaseOut::create(ScaleTo::create(0.4f, 1.2f), 2.0f), ScaleTo::create(0.4f, 1.0f))));
        }
        layer->runAction(RepeatForever::create(RotateBy::create(1.0f, 30)));
    }
    for (auto _ : state) {
        director.step();
    }
    state.counters["actions"] = static_cast<double>(director.actionManager().size());
    director.end();
    ReleasePool::drain();
}
BENCHMARK(frameOf500NodesRunningActions)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
