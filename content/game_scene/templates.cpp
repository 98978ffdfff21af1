#include "content/game_scene/templates.h"

#include <memory>

#include "content/game_scene/audio.h"
#include "content/levels.h"
#include "content/sounds.h"
#include "content/trams.h"
#include "game/drive/ground_hit_particles.h"
#include "game/drive/spline_follower.h"
#include "game/drive/tram_sound.h"
#include "game/drive/wheel_dust.h"
#include "game/economy/selection_manager.h"
#include "game/flow/crash_impact.h"
#include "game/flow/game_play.h"
#include "game/flow/level_complete.h"
#include "game/flow/level_fail.h"
#include "platform/render/particle_system.h"
#include "platform/traffic/traffic_spawner.h"

namespace content::game_scene {
namespace {

using platform::GameObject;
using platform::Template;

// Sparks at the contact point of a hit, in the world so they stay where the blow fell. Last of the
// tram's children: the revive effect keeps its place.
void AddCrashImpact(GameObject& root) {
    auto& impact = root.AddComponent<game::CrashImpact>();
    impact.nearMissSound = audio::kNearMissSound;
    for (platform::Transform* child : root.transform().children())
        if (child->gameObject().name() == "Model") impact.body = child->gameObject().TransformRef();
    GameObject& object = root.world().CreateObject("CrashSparks", &root.transform());
    auto& sparks = object.AddComponent<platform::ParticleSystem>();
    sparks.playOnAwake = false;
    sparks.looping = false;
    sparks.duration = 0.5f;
    sparks.simulationSpace = platform::SimulationSpace::World;
    sparks.shape = platform::ParticleShape::Sphere;
    sparks.startLifetime = {0.25f, 0.6f};
    sparks.startSpeed = {5.0f, 11.0f};
    sparks.startSize = 0.5f;
    sparks.endSize = 0.12f;
    sparks.startColor = platform::Color{1.0f, 0.86f, 0.35f, 1.0f};
    sparks.endColor = platform::Color{1.0f, 0.35f, 0.1f, 0.0f};
    sparks.gravityModifier = 1.2f;
    sparks.rateOverTime = 0.0f;
    sparks.maxParticles = 64;
    impact.sparks = sparks.Self();

    // Where a knocked car comes down from its hop, a puff of road dust; under the sparks, so the
    // tram's own children keep their places.
    static const auto puff = std::make_shared<const Template>("CarLandingDust", [](GameObject& effect) {
        effect.AddComponent<game::EffectLifetime>();
        auto& dust = effect.AddComponent<platform::ParticleSystem>();
        dust.looping = false;
        dust.duration = 0.1f;
        dust.simulationSpace = platform::SimulationSpace::World;
        dust.shape = platform::ParticleShape::Cone;
        dust.angle = 70.0f;
        dust.radius = 1.6f;
        dust.startLifetime = {0.4f, 0.8f};
        dust.startSpeed = {1.5f, 3.5f};
        dust.startSize = 0.7f;
        dust.endSize = 1.6f;
        dust.startColor = platform::Color{0.82f, 0.76f, 0.66f, 0.8f};
        dust.endColor = platform::Color{0.82f, 0.76f, 0.66f, 0.0f};
        dust.gravityModifier = -0.05f;
        dust.rateOverTime = 0.0f;
        dust.maxParticles = 24;
        dust.bursts.push_back({0.0f, 18});
    });
    GameObject& landing = root.world().CreateObject("CarLanding", &object.transform());
    auto& ground = landing.AddComponent<game::GroundHitParticles>();
    ground._GroundPos = landing.TransformRef();
    ground._Par = puff;
    impact.landing = ground.Self();
}

// The motor's hum is the tram's own source (no new child: the tram's children keep their places); its
// other sounds go through the sound manager.
void AddTramSound(GameObject& root) {
    auto& sound = root.AddComponent<game::TramSound>();
    sound.bellSound = audio::kBellSound;
    sound.squealSound = audio::kSquealSound;
    sound.crossingSound = audio::kCrossingSound;
    auto& hum = root.AddComponent<platform::AudioSource>();
    hum.clip = content::SynthClip("hum");
    hum.loop = true;
    hum.playOnAwake = false;
    hum.volume = 0.0f;
    sound.hum = hum.Self();
}

// Pale dust behind the rear wheels, left lying in the world as the tram runs on.
void AddWheelDust(GameObject& root, const TramData& tram) {
    GameObject& object = root.world().CreateObject("WheelDust", &root.transform());
    object.transform().SetLocalPosition(Vec3(0.0f, 0.15f, -tram.Length() * 0.5f - 0.3f));
    object.transform().SetLocalRotation(platform::AngleAxisDegrees(180.0f, platform::kWorldUp));
    auto& dust = object.AddComponent<platform::ParticleSystem>();
    dust.playOnAwake = false;
    dust.looping = true;
    dust.duration = 1.0f;
    dust.rateOverTime = 0.0f;
    dust.simulationSpace = platform::SimulationSpace::World;
    dust.shape = platform::ParticleShape::Cone;
    dust.angle = 35.0f;
    dust.radius = 1.1f;
    dust.startLifetime = {0.5f, 0.9f};
    dust.startSpeed = {0.8f, 2.2f};
    dust.startSize = 0.6f;
    dust.endSize = 1.8f;
    dust.startColor = platform::Color{0.88f, 0.84f, 0.76f, 0.7f};
    dust.endColor = platform::Color{0.86f, 0.82f, 0.74f, 0.0f};
    dust.gravityModifier = -0.02f;
    dust.maxParticles = 48;
    root.AddComponent<game::WheelDust>().dust = dust.Self();
}

void DecorateTram(GameObject& root, const TramData& tram, bool preview) {
    if (preview) {
        // Spins slowly on the turntable; a drag that starts on the model turns it.
        auto& rotation = root.AddComponent<game::TramRotation>();
        rotation.targetLayer = platform::LayerMask::GetMask({kTramPreviewLayer});
        rotation.tramSelection = root.transform().GetChild(0).gameObject().AsRef();  // "Model"
        rotation.xAngle = tram.previewSpin.x;
        rotation.yAngle = tram.previewSpin.y;
        rotation.zAngle = tram.previewSpin.z;
        rotation.xRotation = true;
        rotation.yRotation = false;
        return;
    }
    auto& follower = root.AddComponent<game::SplineFollower>();
    follower.followSpeed = tram.followSpeed;
    follower.speed = tram.speed;
    follower.acceleration = tram.acceleration;
    root.AddComponent<game::LevelComplete>();
    auto& fail = root.AddComponent<game::LevelFail>();
    for (platform::Transform* child : root.transform().children())
        if (child->gameObject().name() == kProtection) fail.protection = child->gameObject().AsRef();
    fail.protectionMat = root.world().System<SharedMaterials>().shield;
    AddCrashImpact(root);
    AddTramSound(root);
    AddWheelDust(root, tram);
}

// A level as it is placed: its traffic is the one whose car counts the flow controller sets and
// which it switches off when the run ends.
void WireLevel(GameObject& root) {
    const auto game = game::GamePlay::instance;
    if (!game) return;
    if (auto spawner = root.GetComponentInChildren<platform::TrafficSpawner>(true))
        game->_TrafficSpawnerController = spawner->gameObject().AsRef();
}

}  // namespace

std::vector<TramData> RegisterPlayerTrams(platform::World& world, const std::string& assetsDir) {
    return RegisterTrams(world, assetsDir, DecorateTram);
}

void RegisterGameLevels(platform::World& world, const std::string& assetsDir) {
    // The levels' own provider goes into a Resources of its own, which keeps the plain levels; the
    // world's resources serve each level wrapped, so every load places it wired. (Resources keeps
    // what a provider served under its name: a wrapper fed by the same Resources would lose out to
    // the plain level from the second load on.)
    platform::Resources& resources = world.resources();
    platform::Resources others = std::move(resources);
    resources = platform::Resources();
    RegisterLevels(world, assetsDir);
    auto levels = std::make_shared<platform::Resources>(std::move(resources));
    resources = std::move(others);
    resources.AddProvider([levels](const std::string& name) -> std::shared_ptr<const Template> {
        const std::shared_ptr<const Template> level = levels->Load(name);
        if (!level) return nullptr;
        return std::make_shared<const Template>(
            name,
            [level](GameObject& root) {
                level->BuildInto(root);
                WireLevel(root);
            },
            level->position(), level->rotation());
    });
}

}  // namespace content::game_scene
