/*
 * Builds the world's tram templates from the tram file. RegisterTrams loads the data, makes one
 * body mesh and one shield mesh per tram, and adds a drivable and a preview template whose lambdas
 * assemble an instance when they are run on a root object. Those lambdas hold their data, meshes
 * and materials by value, because they outlive the loop that creates them. The caller's decorator
 * comes last in both, when the children it may look up already exist.
 */
#include "content/trams.h"

#include <algorithm>

#include "content/levels.h"
#include "content/models.h"
#include "platform/physics/collider.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_components.h"

namespace content {
namespace {

using platform::GameObject;
using platform::MeshPtr;
using platform::Template;

// Puts the mesh on a child instead of the root, so the preview can scale and turn the picture
// without touching the root's collider.
void AddModel(GameObject& root, const MeshPtr& mesh, const MaterialPtr& material) {
    GameObject& model = root.world().CreateObject("Model", &root.transform());
    auto& renderer = model.AddComponent<platform::MeshRenderer>();
    renderer.mesh = mesh;
    renderer.sharedMaterial = material;
}

// Sparkles rising round the tram while it is revived.
void AddReviveParticles(GameObject& root, Vec3 size) {
    GameObject& object = root.world().CreateObject("SaveMeParticles", &root.transform());
    object.transform().SetLocalPosition(Vec3(0.0f, 0.2f, 0.0f));
    auto& particles = object.AddComponent<platform::ParticleSystem>();
    // Stays silent until something starts it; once started it loops.
    particles.playOnAwake = false;
    particles.looping = true;
    particles.duration = 1.0f;
    particles.startLifetime = {0.6f, 1.1f};
    particles.startSpeed = {2.0f, 4.0f};
    particles.startSize = 0.35f;
    particles.endSize = 0.05f;
    particles.startColor = Color{0.55f, 0.95f, 1.0f, 1.0f};
    particles.endColor = Color{1.0f, 1.0f, 1.0f, 0.0f};
    particles.rateOverTime = 60.0f;
    // Follows the tram's length, so longer trams get a wider cloud: a length of 11 gives a radius
    // of 4.4.
    particles.radius = size.z * 0.4f;
    // Room to spare: 60 particles a second living at most 1.1 s makes about 66 alive at once.
    particles.maxParticles = 120;
    particles.shape = platform::ParticleShape::Hemisphere;
}

}  // namespace

std::string TramTemplateName(int index) {
    return "Tram" + std::to_string(index);
}

std::string TramPreviewTemplateName(int index) {
    return "TramPreview" + std::to_string(index);
}

std::string TramsPath(const std::string& assetsDir) {
    return assetsDir + "/trams.json";
}

std::vector<TramData> RegisterTrams(platform::World& world, const std::string& assetsDir,
                                    TramDecorator decorate) {
    // Loaded before anything is added, so a broken file leaves the world's resources as they were.
    std::vector<TramData> trams = LoadTrams(TramsPath(assetsDir));
    const SharedMaterials& materials = world.System<SharedMaterials>();
    const MaterialPtr vehicles = materials.vehicles;
    const MaterialPtr shield = materials.shield;

    for (size_t i = 0; i < trams.size(); ++i) {
        const TramData tram = trams[i];
        // Made once here and captured by both templates, so instances share the mesh instead of
        // building their own.
        const MeshPtr mesh = std::make_shared<const platform::Mesh>(MakeTramMesh(tram));
        const Vec3 size = TramSize(tram);
        const MeshPtr shieldMesh = std::make_shared<const platform::Mesh>(MakeShield(size));

        world.resources().Add(
            std::make_shared<const Template>(TramTemplateName(static_cast<int>(i)), [=](GameObject& root) {
                root.SetTag("Player");
                auto& box = root.AddComponent<platform::BoxCollider>();
                // The box starts 0.4 above the ground and ends at the roof. For a height of 3 it
                // is 2.6 high with its centre at 1.7, so it spans 0.4 to 3.
                box.size = Vec3(size.x, size.y - 0.4f, size.z);
                box.center = Vec3(0.0f, 0.4f + (size.y - 0.4f) * 0.5f, 0.0f);
                root.AddComponent<platform::Rigidbody>().isKinematic = true;
                AddModel(root, mesh, vehicles);
                GameObject& protection = root.world().CreateObject("Protection", &root.transform());
                auto& renderer = protection.AddComponent<platform::MeshRenderer>();
                renderer.mesh = shieldMesh;
                renderer.sharedMaterial = shield;
                renderer.castShadows = false;
                protection.SetActive(false);
                AddReviveParticles(root, size);
                // The decorator defaults to an empty function, and calling an empty std::function
                // throws, hence the test.
                if (decorate) decorate(root, tram, false);
            }));

        world.resources().Add(std::make_shared<const Template>(
            TramPreviewTemplateName(static_cast<int>(i)), [=](GameObject& root) {
                root.SetTag("Tram");
                root.SetLayer(kTramPreviewLayer);
                auto& box = root.AddComponent<platform::BoxCollider>();
                // The collider sits on the unscaled root, so the preview scale has to be worked
                // into its size and centre by hand.
                const float longest = std::max(size.z, size.x) * tram.previewScale;
                // Square in plan, so the box still covers the model as it turns.
                box.size = Vec3(longest, size.y * tram.previewScale, longest);
                box.center = Vec3(0.0f, size.y * tram.previewScale * 0.5f, 0.0f);
                AddModel(root, mesh, vehicles);
                // Relies on AddModel having just created the root's first child; a child added
                // before it would be scaled and turned instead.
                auto& model = root.transform().GetChild(0);
                model.SetLocalScale(Vec3(tram.previewScale));
                model.SetLocalRotation(platform::AngleAxisDegrees(tram.previewYaw, platform::kWorldUp));
                if (decorate) decorate(root, tram, true);
            }));
    }
    return trams;
}

}  // namespace content
