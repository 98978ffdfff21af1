#include "content/boot_scene.h"

#include "platform/sequence/timed_sequence.h"

namespace content {
namespace {

// Loads the game scene in the background and lets it take over as soon as it is ready.
class BootSceneLoader final : public platform::Component {
protected:
    void Start() override { StartCoroutine(LoadGame()); }

private:
    platform::TimedSequence LoadGame() {
        auto load = world().scenes().LoadSceneAsync(kGameScene);
        co_await platform::WaitUntilDone(load);
    }
};

}  // namespace

void RegisterScenes(platform::World& world) {
    world.scenes().AddScene(kBootScene, "Boot", [](platform::World& w) {
        w.CreateObject("Loader").AddComponent<BootSceneLoader>();
    });
    world.scenes().AddScene(kGameScene, "Game", [](platform::World&) {});
}

}  // namespace content
