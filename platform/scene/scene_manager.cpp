/*
 * Keeps the known scenes and a queue of loads, and swaps the live scene once a load is ready.
 * LoadSceneAsync queues an operation; Advance, run by the World at the end of a frame, works on
 * the front entry alone, raising its progress and later unloading the old scene and building the
 * new one inside World::Build. A load whose activation is held back therefore blocks those behind
 * it.
 */
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "platform/scene/world.h"

namespace platform {

void SceneManager::AddScene(int buildIndex, std::string name, Build build) {
    std::erase_if(scenes_, [&](const Scene& s) { return s.index == buildIndex; });
    scenes_.push_back({buildIndex, std::move(name), std::move(build)});
}

const SceneManager::Scene& SceneManager::Get(int buildIndex) const {
    for (const auto& scene : scenes_)
        if (scene.index == buildIndex) return scene;
    throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    Get(buildIndex);  // an unknown index is the caller's fault
    auto operation = std::make_shared<AsyncOperation>();
    pending_.push_back({buildIndex, operation});
    world_.TraceEvent("scene_load_started", {{"scene", buildIndex}});
    return operation;
}

void SceneManager::LoadScene(int buildIndex) {
    auto operation = LoadSceneAsync(buildIndex);
    operation->progress = 0.9f;
}

void SceneManager::Advance() {
    if (pending_.empty()) return;
    // Loads run one after another, as a single loading thread would.
    Pending& front = pending_.front();
    AsyncOperation& op = *front.operation;
    if (op.progress < 0.9f) {
        // From 0 the steps are 0.3, 0.6 and 0.9, so the fourth call activates.
        op.progress = std::min(0.9f, op.progress + kProgressPerFrame);
        return;
    }
    if (!op.allowSceneActivation) return;
    // Taken out of the queue first: hooks run by the unloading may queue loads and move the
    // storage front refers to.
    Pending load = std::move(front);
    pending_.erase(pending_.begin());
    world_.UnloadScene();
    active_ = load.index;
    const Scene& scene = Get(load.index);
    world_.Build([&] { scene.build(world_); });
    load.operation->progress = 1.0f;
    load.operation->isDone = true;
    world_.TraceEvent("scene_activated", {{"scene", load.index}, {"name", scene.name}});
}

}  // namespace platform
