#pragma once
// SceneManager: the scenes of the build by index, and their loading, one after another, at the ends
// of frames.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sequence/timed_sequence.h"

namespace platform {

class World;

class SceneManager final {
public:
    using Build = std::function<void(World&)>;

    explicit SceneManager(World& world) : world_(world) {}

    void AddScene(int buildIndex, std::string name, Build build);
    int sceneCountInBuildSettings() const { return static_cast<int>(scenes_.size()); }
    int activeSceneIndex() const { return active_; }

    // Progress runs to 0.9 over a few frames, holds there while activation is held back, and the
    // operation is done once the new scene is active (at the end of a frame).
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    // Replaces the scene at the end of this frame.
    void LoadScene(int buildIndex);

    // Loads that reach 0.9 advance by this much per frame.
    static constexpr float kProgressPerFrame = 0.3f;

private:
    friend class World;
    struct Scene {
        int index;
        std::string name;
        Build build;
    };
    struct Pending {
        int index;
        std::shared_ptr<AsyncOperation> operation;
    };
    const Scene& Get(int buildIndex) const;
    void Advance();  // end of frame

    World& world_;
    std::vector<Scene> scenes_;
    std::vector<Pending> pending_;
    int active_ = -1;
};

}  // namespace platform
