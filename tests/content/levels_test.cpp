/*
 * Builds levels, trams and models and checks them the way the game finds them: by tag, component
 * and place in the object tree. Most level tests go through LoadLevelInto, which registers, loads
 * and instantiates one level in a fresh World; stepping that world then lets trains, animators and
 * physics move. The failure tests point RegisterLevels at a LevelsFolder instead, a temporary
 * assets folder they fill or break, and compare the text logged or thrown. The last two tests
 * leave levels aside and check tram templates and raw meshes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "content/levels.h"
#include "content/models.h"
#include "content/trams.h"
#include "game/drive/crossing_traffic.h"
#include "game/drive/train_move.h"
#include "game/drive/windmil_rotation.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_components.h"
#include "platform/spline/track.h"
#include "platform/traffic/traffic_spawner.h"

namespace content {
namespace {

using platform::GameObject;
using platform::World;

const std::string kAssets = TRAM_SOURCE_DIR "/assets";

// RegisterLevels runs first so that the name can be resolved. A null result becomes an exception,
// which fails the calling test with the level's name instead of dereferencing null. The returned
// object lives in the given world, so the world must outlive the reference.
GameObject& LoadLevelInto(World& world, const std::string& name) {
    RegisterLevels(world, kAssets);
    auto level = world.resources().Load(name);
    if (!level) throw std::runtime_error("level " + name + " not served");
    return world.Instantiate(*level);
}

// Turns a position into a distance from the track's start: the nearest point's fraction of the
// curve times its length. A fraction of 0.9 on a track 500 long gives 450.
double AlongTrack(const platform::Track& track, const GameObject& object) {
    return track.NearestFraction(object.transform().position()) * track.curve().Length();
}

// The ASSERT lines guard pointers and child lookups that later lines use, so the first failure of
// that kind ends the whole test, later levels included.
TEST(Levels, EachStarterLevelBuildsWhatTheGameLooksUp) {
    struct Case {
        std::string name;
        bool tutorial;
        int trains;
    };
    for (const Case& c : std::vector<Case>{{"1", true, 0}, {"2", false, 1}, {"3", false, 2}}) {
        SCOPED_TRACE("level " + c.name);
        World world;
        GameObject& root = LoadLevelInto(world, c.name);
        world.Step(0.02f);

        auto trackObject = world.FindWithTag("TramTrack");
        ASSERT_TRUE(trackObject);
        EXPECT_TRUE(trackObject->transform().IsChildOf(root.transform()));
        const auto track = trackObject->GetComponent<platform::Track>();
        ASSERT_TRUE(track);
        const double length = track->curve().Length();
        EXPECT_GE(length, 400.0);
        EXPECT_LE(length, 720.0);

        ASSERT_EQ(world.FindGameObjectsWithTag("Finish").size(), 1u);
        ASSERT_EQ(world.FindGameObjectsWithTag("CameraTrig").size(), 1u);
        const auto finish = world.FindWithTag("Finish");
        const auto camera = world.FindWithTag("CameraTrig");
        EXPECT_TRUE(finish->GetComponent<platform::BoxCollider>()->isTrigger);
        // On a track 500 long the finish must lie beyond 440, with the camera trigger less than 80
        // before it. A tram therefore meets the camera trigger first.
        const double finishAt = AlongTrack(*track, *finish), cameraAt = AlongTrack(*track, *camera);
        EXPECT_GT(finishAt, length - 60.0) << "the finish is near the end";
        EXPECT_GT(finishAt, cameraAt);
        EXPECT_LT(finishAt - cameraAt, 80.0) << "the camera trigger comes shortly before it";
        EXPECT_EQ(static_cast<bool>(world.FindWithTag("TUT")), c.tutorial);

        // Both kinds of trigger keep their animated figure as child 0. They differ in the
        // animator's initial state: enabled under MouthAnim, disabled under WobboTrig.
        for (const char* tag : {"WobboTrig", "MouthAnim"})
            for (const auto& trigger : world.FindGameObjectsWithTag(tag)) {
                ASSERT_GE(trigger->transform().childCount(), 1);
                auto animator =
                    trigger->transform().GetChild(0).gameObject().GetComponent<platform::Animator>();
                ASSERT_TRUE(animator) << tag;
                EXPECT_TRUE(animator->HasParameter("Mouth_Open"));
                EXPECT_EQ(animator->enabled(), std::string(tag) == "MouthAnim") << tag;
            }

        const auto trains = world.FindGameObjectsWithTag("Train");
        EXPECT_EQ(static_cast<int>(trains.size()), c.trains);
        EXPECT_EQ(static_cast<int>(world.FindGameObjectsWithTag("Trigger_train").size()), c.trains);
        for (const auto& train : trains)
            EXPECT_TRUE(train->GetComponent<game::TrainMove>());

        auto container = world.Find(platform::TrafficSpawner::kContainerName);
        ASSERT_TRUE(container);
        auto spawner = world.FindObjectOfType<platform::TrafficSpawner>();
        ASSERT_TRUE(spawner);
        EXPECT_EQ(container->transform().childCount(), spawner->totalCarCount);
        EXPECT_GE(world.FindObjectsOfType<game::Windmil_rotation>().size(), 2u);

        // Static scenery is merged: a level draws in far fewer than 100 calls, cars included.
        EXPECT_LT(world.FindObjectsOfType<platform::MeshRenderer>().size(), 90u);
    }
}

// Names are taken strictly: "01" is refused although it reads as the number 1. The last line shows
// that registration worked, so the refusals above it mean something.
TEST(Levels, OnlyLevelNamesAreServedAndNamesBeyondTheGamesLevelsOnlyWithAFile) {
    World world;
    RegisterLevels(world, kAssets);
    for (const char* name : {"0", "51", "01", "x", "", "-1", "Tram0"})
        EXPECT_FALSE(world.resources().Load(name)) << name;
    EXPECT_TRUE(world.resources().Load("2"));
}

// An assets folder holding only the level files a test writes.
class LevelsFolder {
public:
    // The process id separates test programs running side by side, and the counter separates
    // folders within one program. Clearing the path first matters when an earlier process with the
    // same id left files behind.
    LevelsFolder() {
        static int made = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tram-levels-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "levels");
    }
    ~LevelsFolder() { std::filesystem::remove_all(dir_); }
    std::string dir() const { return dir_.string(); }
    // The stream is a temporary, so it is flushed and closed by the end of the statement and the
    // level can be read at once. An existing file is replaced.
    void Write(int number, const std::string& text) const {
        std::ofstream(dir_ / "levels" / (std::to_string(number) + ".json")) << text;
    }
    void CopyShipped(int number) const {
        std::filesystem::copy_file(LevelPath(kAssets, number), LevelPath(dir(), number));
    }

private:
    std::filesystem::path dir_;
};

// The cases fail in different ways: valid JSON of the wrong shape, no file, and JSON that stops
// too early. The level keeps the asked-for name while its content comes from level 1.
TEST(Levels, AMissingOrBrokenLevelIsLoggedOnceAndLevelOneIsPlayedInItsPlace) {
    struct Case {
        std::string name, logged;
    };
    for (const Case& c : std::vector<Case>{{"2", "levels/2.json: track: expected an object, got 3"},
                                           {"3", "levels/3.json: missing"},
                                           {"50", "levels/50.json: parse error at line 1"}}) {
        SCOPED_TRACE("level " + c.name);
        LevelsFolder folder;
        folder.CopyShipped(1);
        folder.Write(2, R"({"track": 3})");
        folder.Write(50, "{\"name\": ");
        platform::LogCapture log;
        World world;
        RegisterLevels(world, folder.dir());
        const auto level = world.resources().Load(c.name);
        ASSERT_TRUE(level);
        EXPECT_EQ(level->name(), c.name);
        // The same object has to come back the second time. Since the log is counted after both
        // loads, a count of 1 also proves that the second load did not log the failure again.
        EXPECT_EQ(world.resources().Load(c.name), level) << "kept, not read again";
        EXPECT_EQ(log.Count(c.logged), 1) << log.Text();
        EXPECT_TRUE(log.Contains("playing level 1 in its place")) << log.Text();
        world.Instantiate(*level);
        EXPECT_TRUE(world.FindWithTag("TUT")) << "level 1's tutorial stop";
    }
}

// With no usable level 1 there is nothing left to fall back on, so the failure is an exception. An
// empty text here stands for a missing file.
TEST(Levels, AMissingOrBrokenLevelOneIsTheOneFatalContentError) {
    for (const std::string text : {"", R"({"track": 3})"}) {
        SCOPED_TRACE(text.empty() ? "missing" : text);
        // Runs the action and accepts only a ContentError whose message starts with level 1's path
        // and the reason; rfind from position 0 can match nowhere but the start. Any other
        // exception type passes through and fails the test.
        auto expectRefused = [&](const std::string& dir, const std::function<void()>& act) {
            const std::string expected =
                LevelPath(dir, 1) + (text.empty() ? ": missing" : ": track: expected an object, got 3");
            try {
                act();
                ADD_FAILURE() << "not refused";
            } catch (const ContentError& error) {
                const std::string message = error.what();
                EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
                EXPECT_NE(message.find("the game cannot start without it"), std::string::npos) << message;
            }
        };
        // Refused at once, before any scene asks for a level.
        LevelsFolder folder;
        if (!text.empty()) folder.Write(1, text);
        World world;
        expectRefused(folder.dir(), [&] { RegisterLevels(world, folder.dir()); });

        // And when the file breaks after the start, by every level it stands in for.
        LevelsFolder later;
        later.CopyShipped(1);
        World running;
        RegisterLevels(running, later.dir());
        // Registration has already succeeded with a good file, so the refusal must come from Load.
        // Level 7 has no file in this folder and falls back to level 1, which is why both names
        // expect level 1's path.
        std::filesystem::remove(LevelPath(later.dir(), 1));
        if (!text.empty()) later.Write(1, text);
        platform::LogCapture log;
        for (const char* name : {"1", "7"})
            expectRefused(later.dir(), [&] { running.resources().Load(name); });
    }
}

// Remembers the tags of what enters its trigger, as the tram's failure rule would.
class Probe final : public platform::Component {
public:
    std::vector<std::string> entered;

protected:
    void OnTriggerEnter(platform::Collider& other) override { entered.push_back(other.gameObject().tag()); }
};

TEST(Levels, TrainsCrossTheTrackAndStartAgainFromTheEndOfTheirRun) {
    World world;
    LoadLevelInto(world, "2");
    auto train = world.FindWithTag("Train");
    auto mover = train->GetComponent<game::TrainMove>();
    const platform::Vec3 start = mover->startposition->position();

    // Where the railway crosses the track, a tram-sized body waits for the train.
    GameObject& tram = world.CreateObject("Tram");
    tram.transform().SetPosition(platform::Lerp(start, mover->target->position(), 0.5f));
    tram.AddComponent<platform::BoxCollider>().size = platform::Vec3(2.6f, 3.5f, 11.0f);
    tram.AddComponent<platform::Rigidbody>();
    auto& probe = tram.AddComponent<Probe>();

    // The jump back happens in the physics step; the same frame's update then moves it on a little.
    bool wentBack = false;
    float before = platform::Distance(train->transform().position(), start);
    for (int frame = 0; frame < 1000 && !wentBack; ++frame) {
        world.Step(0.02f);
        const float now = platform::Distance(train->transform().position(), start);
        // A train under way gets farther from the start each frame, so a smaller distance marks
        // the jump. The second condition demands that it landed at the start: at a speed of 20 it
        // may be at most 0.4 away, plus a small allowance for rounding.
        wentBack = now < before && now <= mover->speed * 0.02f + 1e-3f;
        before = now;
    }
    EXPECT_TRUE(wentBack);
    EXPECT_NE(std::find(probe.entered.begin(), probe.entered.end(), "Train"), probe.entered.end());
}

// Streets meet railways in the town, past the tutorial: their cars wait there for the train, with
// the stop lines and the queue behind them off the tram's street and the houses off both.
TEST(Levels, SomeStreetsCrossARailwayInTownAwayFromTheTrack) {
    int levelsWithOne = 0;
    for (int number : {1, 2, 3, 9, 12, 27, 39, 48}) {
        SCOPED_TRACE("level " + std::to_string(number));
        World world;
        LoadLevelInto(world, std::to_string(number));
        world.Step(0.02f);
        const auto track = world.FindWithTag("TramTrack")->GetComponent<platform::Track>();
        int found = 0;
        for (const auto& waits : world.FindObjectsOfType<game::CrossingTraffic>())
            for (const auto& crossing : waits->crossings()) {
                ++found;
                const double at = track->NearestFraction(crossing.point);
                const platform::Vec3 nearest = track->curve().Evaluate(at);
                // Heights are set to zero so that only the distance on the ground counts: 18
                // across and 24 along is exactly 30 and still passes.
                EXPECT_GE(platform::Distance(platform::Vec3(nearest.x, 0.0f, nearest.z),
                                             platform::Vec3(crossing.point.x, 0.0f, crossing.point.z)),
                          30.0f);
                EXPECT_GE(crossing.sine, 0.5f);
            }
        if (number == 1) {
            EXPECT_EQ(found, 0) << "the tutorial's cars never wait";
        }
        // Counts levels, not crossings: three crossings in one level still add 1. As level 1 must
        // have none, at least four of the other seven need one.
        levelsWithOne += found > 0 ? 1 : 0;
    }
    EXPECT_GE(levelsWithOne, 4);
}

TEST(Levels, AMonsterOpensItsMouthWhenAsked) {
    World world;
    LoadLevelInto(world, "1");
    auto trigger = world.FindWithTag("MouthAnim");
    GameObject& monster = trigger->transform().GetChild(0).gameObject();
    platform::Transform* jaw = monster.transform().Find("Body")->Find("Jaw");
    ASSERT_NE(jaw, nullptr);
    // The closed rotation is copied before the parameter is set. The 30 steps of 0.02 s then give
    // the jaw 0.6 s to turn by more than 30 degrees.
    const platform::Quat closed = jaw->localRotation();
    monster.GetComponent<platform::Animator>()->SetBool("Mouth_Open", true);
    for (int frame = 0; frame < 30; ++frame)
        world.Step(0.02f);
    EXPECT_GT(platform::Angle(closed, jaw->localRotation()), 30.0f);
}

TEST(Trams, EachTramHasADrivableTemplateAndAPreview) {
    World world;
    int decorated = 0;
    // The callback must run twice for each tram, matching its drivable template and its preview,
    // so five trams would give a count of 10.
    const auto trams =
        RegisterTrams(world, kAssets, [&](GameObject&, const TramData&, bool) { ++decorated; });
    for (size_t i = 0; i < trams.size(); ++i) {
        auto drivable = world.resources().Load(TramTemplateName(static_cast<int>(i)));
        auto preview = world.resources().Load(TramPreviewTemplateName(static_cast<int>(i)));
        ASSERT_TRUE(drivable && preview);
        GameObject& tram = world.Instantiate(*drivable);
        EXPECT_EQ(tram.tag(), "Player");
        EXPECT_FALSE(tram.GetComponent<platform::BoxCollider>()->isTrigger);
        EXPECT_TRUE(tram.GetComponent<platform::Rigidbody>()->isKinematic);
        // Child order is part of the template: index 1 is the shield and index 2 carries the
        // particles. The count is asserted first so that both lookups are valid.
        ASSERT_EQ(tram.transform().childCount(), 3);
        EXPECT_FALSE(tram.transform().GetChild(1).gameObject().activeSelf()) << "the shield starts hidden";
        EXPECT_TRUE(tram.transform().GetChild(2).gameObject().GetComponent<platform::ParticleSystem>());
        GameObject& shown = world.Instantiate(*preview);
        EXPECT_EQ(shown.tag(), "Tram");
        EXPECT_EQ(shown.layer(), kTramPreviewLayer);
    }
    EXPECT_EQ(decorated, static_cast<int>(trams.size()) * 2);
}

TEST(Models, EveryModelIsWellFormed) {
    // A fixed seed makes the random parts the same on each run, so a failure can be repeated.
    platform::Random random(5);
    std::vector<platform::Mesh> meshes;
    for (const TramData& tram : LoadTrams(kAssets + "/trams.json"))
        meshes.push_back(MakeTramMesh(tram));
    for (int shape = 0; shape < kCarShapeCount; ++shape)
        meshes.push_back(MakeCarModel(static_cast<CarShape>(shape), {0.9f, 0.2f, 0.2f, 1}).mesh);
    meshes.push_back(MakeTrainMesh(4, {0.2f, 0.4f, 0.9f, 1}));
    platform::Mesh town;
    AppendBuilding(town, {0, 0, 0}, 30.0f, {10, 18, 9}, {0.9f, 0.8f, 0.6f, 1}, false, random);
    AppendBuilding(town, {20, 0, 0}, -60.0f, {8, 7, 9}, {0.9f, 0.8f, 0.6f, 1}, true, random);
    AppendTree(town, {0, 0, 20}, 6.0f, random);
    AppendWindmillTower(town, {0, 0, 40}, 45.0f, 15.0f);
    meshes.push_back(std::move(town));
    meshes.push_back(MakeWindmillBlades(8.0f));
    MonsterModel monster = MakeMonster({0.5f, 0.3f, 0.9f, 1});
    meshes.push_back(std::move(monster.body));
    meshes.push_back(std::move(monster.jaw));
    for (auto make : {MakeBalloon, MakePlane, MakeBird})
        meshes.push_back(make({1, 0.4f, 0.4f, 1}));
    for (const platform::Mesh& mesh : meshes) {
        ASSERT_FALSE(mesh.indices.empty()) << mesh.name;
        EXPECT_EQ(mesh.indices.size() % 3, 0u) << mesh.name;
        for (auto index : mesh.indices)
            ASSERT_LT(index, mesh.vertices.size()) << mesh.name;
        for (const auto& v : mesh.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                        std::isfinite(v.position.z))
                << mesh.name;
            // Lengths from 0.999 to 1.001 pass, which leaves room for float rounding but not for a
            // zero or unnormalised normal.
            ASSERT_NEAR(platform::Magnitude(v.normal), 1.0f, 1e-3f) << mesh.name;
        }
    }
}

}  // namespace
}  // namespace content
