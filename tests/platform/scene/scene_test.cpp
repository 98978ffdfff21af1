#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

// Records every hook as "name.Hook" into a shared journal.
class Probe : public Component {
public:
    explicit Probe(std::vector<std::string>& journal, std::string label)
        : journal_(journal), label_(std::move(label)) {}
    // Optional actions run inside the matching hook; an empty one is skipped.
    std::function<void()> onStart, onUpdate, onAwake;

protected:
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start", onStart); }
    void Update() override { Note("Update", onUpdate); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // The entry is written before the action runs. Hooks set off by the action therefore follow it
    // in the journal, and an action that throws still leaves its entry.
    void Note(const char* hook, const std::function<void()>& then = {}) {
        journal_.push_back(label_ + "." + hook);
        if (then) then();
    }
    std::vector<std::string>& journal_;
    std::string label_;
};

using Journal = std::vector<std::string>;

TEST(Hooks, RunInLifecycleOrderAcrossFrames) {
    Journal journal;  // outlives the world, whose teardown still runs hooks
    World world;
    auto& object = world.CreateObject("a");
    object.AddComponent<Probe>(journal, "a");
    // Outside Build, AddComponent wakes and enables the component before it returns; Start waits
    // for the next step.
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update",
                                "a.LateUpdate"}));
}

TEST(Hooks, ObjectMadeInStartStartsSameFrameButOneMadeInUpdateWaitsAFrame) {
    Journal journal;  // outlives the world, whose teardown still runs hooks
    World world;
    auto& spawner = world.CreateObject("spawner").AddComponent<Probe>(journal, "s");
    spawner.onStart = [&] { world.CreateObject("fromStart").AddComponent<Probe>(journal, "fs"); };
    bool spawned = false;
    spawner.onUpdate = [&] {
        // The flag limits this to one object, otherwise each later Update would add another and
        // spoil the second journal.
        if (!spawned) world.CreateObject("fromUpdate").AddComponent<Probe>(journal, "fu");
        spawned = true;
    };
    journal.clear();
    world.Step(0.02f);
    // The object made in Start is picked up by the same Start pass and so updates in this frame.
    // The one made in Update wakes at once but gets no Start, Update or LateUpdate yet.
    EXPECT_EQ(journal, (Journal{"s.Start", "fs.Awake", "fs.OnEnable", "fs.Start", "s.Update", "fu.Awake",
                                "fu.OnEnable", "fs.Update", "s.LateUpdate", "fs.LateUpdate"}));
    journal.clear();
    world.Step(0.02f);
    // The late object starts before any Update of this frame, then takes its place after the older
    // ones.
    EXPECT_EQ(journal, (Journal{"fu.Start", "s.Update", "fs.Update", "fu.Update", "s.LateUpdate",
                                "fs.LateUpdate", "fu.LateUpdate"}));
}

TEST(Hooks, BuiltObjectsAwakeOnlyAfterTheirFieldsAreSetAndHiddenOnesWhenFirstShown) {
    Journal journal;  // outlives the world, whose teardown still runs hooks
    World world;
    GameObject* panel = nullptr;
    world.Build([&] {
        world.CreateObject("root").AddComponent<Probe>(journal, "root");
        panel = &world.CreateObject("panel");
        panel->SetActive(false);
        // Two separate switches are off here: the object is inactive and the component disabled.
        // Awake needs just the first turned on, OnEnable needs both.
        panel->AddComponent<Probe>(journal, "panel").SetEnabled(false);
        journal.push_back("built");
    });
    // "built" comes first because no hook runs until the callback has returned. The hidden panel
    // has no entries at all.
    EXPECT_EQ(journal, (Journal{"built", "root.Awake", "root.OnEnable"}));
    panel->SetActive(true);  // disabled component: awakes, but is not enabled
    EXPECT_EQ(journal.back(), "panel.Awake");
    panel->GetComponent<Probe>()->SetEnabled(true);
    EXPECT_EQ(journal.back(), "panel.OnEnable");
}

TEST(Hooks, DeactivatingAParentDisablesChildrenAndAThrowingHookIsLoggedNotFatal) {
    Journal journal;  // outlives the world, whose teardown still runs hooks
    World world;
    auto& parent = world.CreateObject("parent");
    auto& child = world.CreateObject("child", &parent.transform());
    auto& probe = child.AddComponent<Probe>(journal, "child");
    probe.onUpdate = [] { throw std::runtime_error("boom"); };
    // Must exist before the step, since it is there to catch what the step logs.
    LogCapture log;
    world.Step(0.02f);
    // The log line names the object, the component type and the hook, followed by the exception's
    // text.
    EXPECT_TRUE(log.Contains("child/platform::(anonymous namespace)::Probe.Update: boom")) << log.Text();
    EXPECT_EQ(journal.back(), "child.LateUpdate");  // the frame went on
    // Only the parent is switched; the child becomes inactive through the hierarchy, and its
    // OnDisable runs within this call.
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(journal.back(), "child.OnDisable");
}

// The passes skip what cannot run by whole words of slots: a component a hook switches on later in
// the pass still runs in it, one switched on earlier waits for the next frame, one switched off
// later does not run, across the words' edges.
TEST(Hooks, AnUpdateSeesWhatEarlierUpdatesOfTheSamePassSwitchedOnOrOff) {
    Journal journal;
    World world;
    std::vector<GameObject*> objects;
    for (int i = 0; i < 200; ++i) {
        objects.push_back(&world.CreateObject("o"));
        objects.back()->AddComponent<Probe>(journal, std::to_string(i));
    }
    world.Step(0.02f);
    for (int i : {1, 64, 100, 199})
        objects[static_cast<size_t>(i)]->SetActive(false);
    world.Step(0.02f);
    objects[70]->GetComponent<Probe>()->onUpdate = [&] {
        for (int i : {1, 64, 100, 199})
            objects[static_cast<size_t>(i)]->SetActive(true);
        objects[63]->SetActive(false);
        objects[128]->SetActive(false);
    };
    auto updates = [&] {
        journal.clear();
        world.Step(0.02f);
        std::vector<int> ran;
        for (const auto& line : journal)
            if (line.ends_with(".Update")) ran.push_back(std::stoi(line));
        return ran;
    };
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i)
        if (i != 1 && i != 64 && i != 128) expected.push_back(i);
    EXPECT_EQ(updates(), expected);
    objects[70]->GetComponent<Probe>()->onUpdate = nullptr;
    expected.clear();
    for (int i = 0; i < 200; ++i)
        if (i != 63 && i != 128) expected.push_back(i);
    EXPECT_EQ(updates(), expected);
}

TEST(Destruction, IsDeferredToTheEndOfTheFrameHarmlessTwiceAndEmptiesRefs) {
    Journal journal;  // outlives the world, whose teardown still runs hooks
    World world;
    auto& victim = world.CreateObject("victim");
    victim.AddComponent<Probe>(journal, "v");
    auto& child = world.CreateObject("child", &victim.transform());
    // Refs to the object, its component and its child, since destroying the object must empty all
    // three.
    Ref<GameObject> ref = victim.AsRef();
    Ref<Probe> probe = victim.GetComponent<Probe>();
    Ref<GameObject> childRef = child.AsRef();

    auto& killer = world.CreateObject("killer").AddComponent<Probe>(journal, "k");
    killer.onUpdate = [&] {
        if (!ref) return;
        world.Destroy(*ref);
        world.Destroy(*ref);
        EXPECT_TRUE(ref) << "still alive until the end of the frame";
    };
    world.Step(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(ref.get(), nullptr);
    // Two Destroy calls in one frame still run OnDestroy once.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.OnDestroy"), 1);
    try {
        // Access through an emptied Ref throws instead of following a null pointer, and the error
        // still names the object that is gone.
        ref->SetActive(true);
        FAIL() << "an empty Ref must throw";
    } catch (const EmptyRefError& error) {
        EXPECT_NE(std::string(error.what()).find("'victim'"), std::string::npos) << error.what();
    }
    // A Ref that never pointed at anything throws the same error type.
    EXPECT_THROW(Ref<Probe>()->enabled(), EmptyRefError);
}

TEST(Destruction, ImmediateFormDestroysAtOnce) {
    World world;
    auto& object = world.CreateObject("x");
    Ref<GameObject> ref = object.AsRef();
    // No step follows, so the Ref and the object count must already reflect the removal.
    world.DestroyImmediate(object);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(Destruction, EachDestroyRemovesExactlyItsObjectFromEveryListFrameAfterFrame) {
    // Objects and components find their slots in the World's lists without a search; the slots
    // move when a frame compacts the lists, so destroy in several frames and in tangled ways.
    Journal journal;  // outlives the world, whose teardown still runs hooks
    World world;
    std::vector<Ref<GameObject>> refs;
    for (int i = 0; i < 8; ++i) {
        auto& object = world.CreateObject("o" + std::to_string(i));
        object.AddComponent<Probe>(journal, "o" + std::to_string(i));
        refs.push_back(object.AsRef());
    }
    auto& child = world.CreateObject("child", &refs[2]->transform());
    auto& unstarted = world.CreateObject("unstarted").AddComponent<Probe>(journal, "u");
    // Joins the live names in list order, each followed by a space, hence the trailing space in
    // the expected strings.
    auto alive = [&] {
        std::string names;
        world.ForEachObject([&](GameObject& o) { names += o.name() + " "; });
        return names;
    };

    world.Destroy(*refs[5]);
    world.Destroy(child);  // queued, then destroyed with its parent before its turn
    world.Destroy(*refs[2]);
    world.Destroy(unstarted);  // queued for Start and for destruction
    // Removes the object while its component still waits in both queues. The step must skip those
    // entries, or it would touch a destroyed component and run u.Start.
    world.DestroyImmediate(unstarted.gameObject());
    world.Step(0.02f);
    EXPECT_EQ(alive(), "o0 o1 o3 o4 o6 o7 ");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "u.Start"), 0);

    // After the lists were compacted: the slots still name the right objects.
    world.Destroy(*refs[6]->GetComponent<Probe>());
    world.Destroy(*refs[0]);
    world.Step(0.02f);
    // o6 is still listed because only its Probe was destroyed, while o0 went as a whole.
    EXPECT_EQ(alive(), "o1 o3 o4 o6 o7 ");
    world.DestroyImmediate(*refs[4]);
    EXPECT_EQ(alive(), "o1 o3 o6 o7 ");
    // o0 is gone, so o1 now holds the oldest remaining Probe.
    EXPECT_EQ(world.FindObjectOfType<Probe>()->gameObject().name(), "o1");
    // Four of these lost their whole object and o6 lost just its component; either way OnDestroy
    // ran once.
    for (int i : {0, 2, 4, 5, 6})
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "o" + std::to_string(i) + ".OnDestroy"), 1) << i;
    EXPECT_TRUE(refs[7]);

    // An Awake that destroys an object of the same build at once: the build skips it.
    world.Build([&] {
        auto& first = world.CreateObject("first").AddComponent<Probe>(journal, "first");
        world.CreateObject("second").AddComponent<Probe>(journal, "second");
        // Setting this after AddComponent works because Build delays Awake. "second" was created
        // later, so its Awake is still pending when this runs.
        first.onAwake = [&] { world.DestroyImmediate(*world.Find("second")); };
    });
    EXPECT_FALSE(world.Find("second"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "second.Awake"), 0);
}

TEST(Finding, SkipsInactiveObjectsAndKeepsCreationOrder) {
    Journal journal;  // outlives the world, whose teardown still runs hooks
    World world;
    // Created first, so it would win each search by name, tag or type if inactive objects were not
    // skipped.
    auto& hidden = world.CreateObject("car");
    hidden.SetTag("TrafficCar");
    hidden.AddComponent<Probe>(journal, "h");
    hidden.SetActive(false);
    auto& first = world.CreateObject("car");
    first.SetTag("TrafficCar");
    auto& second = world.CreateObject("car");
    second.SetTag("TrafficCar");
    auto& disabled = second.AddComponent<Probe>(journal, "d");
    disabled.SetEnabled(false);

    EXPECT_EQ(world.Find("car").get(), &first);
    EXPECT_EQ(world.FindWithTag("TrafficCar").get(), &first);
    EXPECT_EQ(world.FindGameObjectsWithTag("TrafficCar").size(), 2u);
    EXPECT_EQ(world.FindObjectOfType<Probe>().get(), &disabled) << "a disabled component is still found";
    EXPECT_FALSE(world.Find("nobody"));
    world.DestroyImmediate(hidden);
}

TEST(Templates, InstantiateAtTheTemplatePlacementOrAGivenOne) {
    World world;
    Template coin(
        "Coin",
        [](GameObject& root) {
            root.SetTag("Coin");
            root.world().CreateObject("Shine", &root.transform()).transform().SetLocalPosition({0, 1, 0});
        },
        {1, 2, 3});
    auto& a = world.Instantiate(coin);
    EXPECT_EQ(a.name(), "Coin");
    EXPECT_EQ(a.transform().position(), Vec3(1, 2, 3));
    auto& b = world.Instantiate(coin, {10, 0, 0}, AngleAxisDegrees(90, {0, 1, 0}));
    ASSERT_EQ(b.transform().childCount(), 1);
    const Vec3 shine = b.transform().GetChild(0).position();
    EXPECT_NEAR(shine.x, 10, 1e-5);
    EXPECT_NEAR(shine.y, 1, 1e-5);
    world.resources().Add(std::make_shared<Template>(coin));
    EXPECT_TRUE(world.resources().Load("Coin"));
    EXPECT_FALSE(world.resources().Load("Nothing"));
}

// A provider's templates are made again only when nobody holds them and another was served since:
// the levels played before do not pile up, and the one just played is not planned twice.
TEST(Templates, AProvidersTemplateIsKeptWhileHeldOrLastServed) {
    Resources resources;
    std::vector<std::string> made;
    resources.AddProvider([&](const std::string& name) {
        made.push_back(name);
        return std::make_shared<const Template>(name, nullptr);
    });
    resources.Add(std::make_shared<const Template>("Coin", nullptr));
    const std::weak_ptr<const Template> first = resources.Load("1");
    EXPECT_EQ(resources.Load("1"), first.lock()) << "the last one served is kept";
    std::shared_ptr<const Template> held = resources.Load("2");
    EXPECT_TRUE(first.expired()) << "nobody holds level 1 and another was served";
    resources.Load("3");
    resources.Load("Coin");
    resources.Load("3");  // an added template does not take the last one's place
    EXPECT_EQ(resources.Load("2"), held) << "held by its user";
    resources.Load("1");
    EXPECT_EQ(made, (std::vector<std::string>{"1", "2", "3", "1"}));
}

// Notes every frame phase it takes part in; systems of other orders are other instantiations.
template <int kOrder>
class PhaseProbe final : public WorldSystem {
public:
    explicit PhaseProbe(World&) {}
    Journal journal;
    // Lets a test create another system while the render phase is under way.
    std::function<void()> onRender;
    void EarlyUpdate() override { journal.push_back("EarlyUpdate"); }
    void PhysicsStep(float) override { journal.push_back("PhysicsStep"); }
    void PostLateUpdate(float) override { journal.push_back("PostLateUpdate"); }
    void Render() override {
        journal.push_back("Render");
        if (onRender) onRender();
    }
    void EndOfFrame() override { journal.push_back("EndOfFrame"); }
    int Order() const override { return kOrder; }
};

TEST(Systems, OneMadeDuringAFrameJoinsAllPhasesFromTheNextFrame) {
    // A 0.02 s step is expected to run exactly one PhysicsStep, so the journal of a full frame has
    // five entries.
    const Journal frame{"EarlyUpdate", "PhysicsStep", "PostLateUpdate", "Render", "EndOfFrame"};
    Journal journal;
    World world;
    // Made during Render, ordered before its maker; and made by a component's Update.
    auto& maker = world.System<PhaseProbe<10>>();
    // The new system sorts ahead of the one now rendering. Inserting it into the running list at
    // once would shift the maker along and could run its Render twice.
    maker.onRender = [&] { world.System<PhaseProbe<-10>>(); };
    auto& spawner = world.CreateObject("spawner").AddComponent<Probe>(journal, "s");
    spawner.onUpdate = [&] { world.System<PhaseProbe<0>>(); };
    world.Step(0.02f);
    EXPECT_EQ(maker.journal, frame) << "no phase runs twice";
    ASSERT_NE(world.FindSystem<PhaseProbe<-10>>(), nullptr) << "found at once";
    ASSERT_NE(world.FindSystem<PhaseProbe<0>>(), nullptr);
    // Both systems can be found already but have seen no phase, not even those that came after
    // their creation.
    EXPECT_EQ(world.FindSystem<PhaseProbe<-10>>()->journal, Journal{});
    EXPECT_EQ(world.FindSystem<PhaseProbe<0>>()->journal, Journal{});

    world.Step(0.02f);
    EXPECT_EQ(world.FindSystem<PhaseProbe<-10>>()->journal, frame);
    EXPECT_EQ(world.FindSystem<PhaseProbe<0>>()->journal, frame);
    EXPECT_EQ(maker.journal.size(), 2 * frame.size());
}

class Named : public Component {
public:
    int calls = 0;
    Named() {
        // The callback captures this, so a call may run only while the component lives. Invoke
        // finds it by the registered name.
        RegisterOperation("Ping", [this] { ++calls; });
    }
};

TEST(DelayedCalls, EachScheduledCallRunsInScaledTimeAndEndsWithItsComponent) {
    World world;
    auto& object = world.CreateObject("n");
    auto& named = object.AddComponent<Named>();
    named.Invoke("Ping", 0.1f);
    named.Invoke("Ping", 0.1f);
    named.Invoke("Ping", 0.5f);
    // An unknown name is refused when the call is scheduled, not when it would fall due.
    EXPECT_THROW(named.Invoke("Missing", 1.0f), std::invalid_argument);
    // Five steps reach 0.1 s, when the first two calls are due; the third still has 0.4 s to go.
    for (int i = 0; i < 5; ++i)
        world.Step(0.02f);
    EXPECT_EQ(named.calls, 2) << "both calls of the same operation run";
    object.SetActive(false);  // delayed calls keep running on inactive objects
    world.time().timeScale = 0.0f;
    // 50 frames would be a full second at normal speed, well past the third call's 0.5 s.
    for (int i = 0; i < 50; ++i)
        world.Step(0.02f);
    EXPECT_EQ(named.calls, 2) << "scaled time stands still";
    world.time().timeScale = 1.0f;
    // Adds 0.4 s to the 0.1 s counted before the pause, which brings the third call due at 0.5 s.
    // The object is still inactive.
    for (int i = 0; i < 20; ++i)
        world.Step(0.02f);
    EXPECT_EQ(named.calls, 3);

    named.Invoke("Ping", 0.1f);
    EXPECT_TRUE(named.IsInvoking("Ping"));
    // Destroys the component with a call pending. The reference dangles after the next step, so
    // the test no longer reads its counter. It steps past the due time and checks that the object
    // itself remains.
    world.Destroy(named);
    for (int i = 0; i < 10; ++i)
        world.Step(0.02f);
    EXPECT_EQ(world.ObjectCount(), 1u);
}

}  // namespace
}  // namespace platform
