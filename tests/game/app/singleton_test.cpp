/*
 * Checks how a Singleton type finds, makes and removes its instances. Instance(world) returns an
 * object already in the world, or else builds one from the template its attribute names, or else
 * returns nothing. Plain has no attribute and Made has one, which covers both paths.
 */
#include "game/app/singleton.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using platform::World;

class Plain final : public Singleton<Plain> {};

class Made final : public Singleton<Made> {
public:
    // Names the template to build from and asks for the object to be kept across scene loads.
    static inline const SingletonAttribute kSingleton{"MadeTemplate", true};
    int awakes = 0;
    // Copies isDestroy at the moment of OnAwake, so a test can see that the object had judged
    // itself a copy.
    bool wasCopy = false;

protected:
    void OnAwake() override {
        ++awakes;
        wasCopy = isDestroy;
    }
};

// Static state is per type and outlives a test's world: start each test from nothing.
class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Plain::SetInstance({});
        Made::SetInstance({});
    }
    World world;
};

TEST_F(SingletonTest, FirstFoundWinsAndTheOthersAreDestroyedAtOnce) {
    world.Build([&] {
        for (const char* name : {"p0", "p1", "p2"})
            world.CreateObject(name).AddComponent<Plain>();
    });
    world.Step(0.02f);  // all three destroyed themselves as copies at creation; make three afresh
    // The objects are made empty and get their components one at a time, outside Build, so that
    // all three are still there at the first read.
    for (const char* name : {"q0", "q1", "q2"})
        world.CreateObject(name);
    auto& first = world.Find("q0")->AddComponent<Plain>();
    world.Find("q1")->AddComponent<Plain>();
    world.Find("q2")->AddComponent<Plain>();
    auto instance = Plain::Instance(world);
    EXPECT_EQ(instance.get(), &first);
    // No step has run since the read, so the copies are gone immediately and not at the end of a
    // frame.
    EXPECT_FALSE(world.Find("q1"));
    EXPECT_FALSE(world.Find("q2"));
    EXPECT_TRUE(Plain::Instantiated());
}

TEST_F(SingletonTest, WithoutObjectOrAttributeNothingIsReturnedAndTheNextReadSearchesAgain) {
    EXPECT_FALSE(Plain::Instance(world));
    EXPECT_FALSE(Plain::Instantiated());
    // An empty result is not remembered: an object added later is found by the next read.
    auto& late = world.CreateObject("late").AddComponent<Plain>();
    EXPECT_EQ(Plain::Instance(world).get(), &late);
}

TEST_F(SingletonTest, MadeFromTheNamedTemplateOnceAndNamedAfterTheType) {
    EXPECT_FALSE(Made::Instance(world)) << "no template yet";
    world.resources().Add(std::make_shared<platform::Template>(
        "MadeTemplate", [](platform::GameObject& root) { root.AddComponent<Made>(); }));
    auto made = Made::Instance(world);
    ASSERT_TRUE(made);
    // The expected name includes the namespaces, so moving Made elsewhere changes this string.
    EXPECT_EQ(made->gameObject().name(), "game::(anonymous namespace)::Made");
    EXPECT_EQ(Made::Instance(world), made);
    // The second read must not have built another object from the template.
    EXPECT_EQ(world.ObjectCount(), 1u);

    // Created objects are not kept across loads, whatever the attribute says.
    world.scenes().AddScene(1, "Game", [](World&) {});
    world.scenes().LoadScene(1);
    world.Step(0.02f);
    EXPECT_FALSE(made);
    EXPECT_FALSE(Made::Instantiated()) << "destroying the one object makes the next read search again";
}

TEST_F(SingletonTest, AFoundObjectIsKeptAcrossLoadsWhenTheAttributeSaysSo) {
    world.scenes().AddScene(1, "Game", [](World&) {});
    // This object is found, not made from the template, and so the attribute's keep setting
    // applies to it, unlike in the test above.
    auto& found = world.CreateObject("found").AddComponent<Made>();
    EXPECT_EQ(Made::Instance(world).get(), &found);
    world.scenes().LoadScene(1);
    world.Step(0.02f);
    EXPECT_TRUE(Made::Instance(world));
}

TEST_F(SingletonTest, TwoCreatedInTheSameFrameBothDestroyThemselves) {
    // Both exist before either is settled as the instance, so each takes the other for the
    // original and neither remains.
    world.Build([&] {
        world.CreateObject("a").AddComponent<Made>();
        world.CreateObject("b").AddComponent<Made>();
    });
    // Until the next step a copy can still be found, which allows this look at its flag.
    EXPECT_TRUE(world.FindObjectOfType<Made>()->wasCopy);
    world.Step(0.02f);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

}  // namespace
}  // namespace game
