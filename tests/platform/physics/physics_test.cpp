#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/scene/world.h"
#include "tests/support/allocation_counter.h"

namespace platform {
namespace {

constexpr float kDt = 0.02f;

class Recorder final : public Component {
public:
    int collisions = 0;
    int triggers = 0;
    Collision lastCollision;
    std::string lastTriggerOther;

protected:
    void OnCollisionEnter(Collision& collision) override {
        ++collisions;
        lastCollision = collision;
    }
    void OnTriggerEnter(Collider& other) override {
        ++triggers;
        lastTriggerOther = other.gameObject().name();
    }
};

struct BoxSetup {
    Vec3 position{0.0f};
    Quat rotation = IdentityRotation();
    Vec3 scale{1.0f};
    bool trigger = false;
    bool body = false;
};

GameObject& MakeBox(World& world, const std::string& name, const BoxSetup& setup) {
    GameObject& object = world.CreateObject(name);
    object.transform().SetLocalPosition(setup.position);
    object.transform().SetLocalRotation(setup.rotation);
    object.transform().SetLocalScale(setup.scale);
    object.AddComponent<BoxCollider>().isTrigger = setup.trigger;
    if (setup.body) object.AddComponent<Rigidbody>();
    object.AddComponent<Recorder>();
    return object;
}

Recorder& RecorderOf(GameObject& object) {
    return *object.GetComponent<Recorder>();
}

TEST(PhysicsContacts, BeginOnceOnBothSidesAndAgainAfterSeparating) {
    World world;
    GameObject& wall = MakeBox(world, "wall", {Vec3(0, 0, 0)});
    GameObject& car = MakeBox(world, "car", {Vec3(-3, 0, 0), IdentityRotation(), Vec3(1), false, true});
    int heard = 0;
    world.System<Physics>().AddContactListener([&](const ContactEvent& e) {
        ++heard;
        EXPECT_EQ(e.a.gameObject().name(), "wall");  // enabled first
        EXPECT_EQ(e.b.gameObject().name(), "car");
        EXPECT_FALSE(e.isTrigger);
    });

    // 5 units per second towards the wall, through it, and on: one contact for the whole overlap.
    for (int frame = 0; frame < 60; ++frame) {
        car.transform().SetLocalPosition(car.transform().localPosition() + Vec3(5.0f * kDt, 0.0f, 0.0f));
        world.Step(kDt);
    }
    EXPECT_EQ(RecorderOf(wall).collisions, 1);
    EXPECT_EQ(RecorderOf(car).collisions, 1);
    EXPECT_EQ(heard, 1);

    const Collision& seenByCar = RecorderOf(car).lastCollision;
    EXPECT_EQ(seenByCar.gameObject.get(), &wall);
    EXPECT_FALSE(seenByCar.rigidbody);
    // Measured over the step before the overlap: 5 units/s along +x, so the wall (still) closes at -5.
    EXPECT_NEAR(seenByCar.relativeVelocity.x, -5.0f, 1e-3f);
    EXPECT_NEAR(seenByCar.normal.x, -1.0f, 1e-5f);           // from the wall towards the car
    EXPECT_NEAR(seenByCar.ImpulseMagnitude(), 5.0f, 1e-3f);  // mass 1
    EXPECT_EQ(RecorderOf(wall).lastCollision.gameObject.get(), &car);
    EXPECT_NEAR(RecorderOf(wall).lastCollision.normal.x, 1.0f, 1e-5f);

    // Back through the wall: a second begin.
    for (int frame = 0; frame < 60; ++frame) {
        car.transform().SetLocalPosition(car.transform().localPosition() - Vec3(5.0f * kDt, 0.0f, 0.0f));
        world.Step(kDt);
    }
    EXPECT_EQ(RecorderOf(wall).collisions, 2);
    EXPECT_EQ(RecorderOf(car).collisions, 2);
}

TEST(PhysicsContacts, WhoMeetsWhom) {
    enum class Expect { Nothing, Contact, TriggerEntry };
    struct Case {
        const char* name;
        bool triggerA, bodyA, triggerB, bodyB;
        Expect expect;
    };
    const Case cases[] = {
        {"two static solids", false, false, false, false, Expect::Nothing},
        {"solid body and static solid", false, true, false, false, Expect::Contact},
        {"two solid bodies", false, true, false, true, Expect::Contact},
        // A train moved by its transform alone still reaches the volume at the end of its run.
        {"static trigger and static solid", true, false, false, false, Expect::TriggerEntry},
        {"two static triggers", true, false, true, false, Expect::TriggerEntry},
        {"trigger and solid body", true, false, false, true, Expect::TriggerEntry},
        {"trigger body and solid body", true, true, false, true, Expect::TriggerEntry},
    };
    for (const Case& c : cases) {
        World world;
        GameObject& a = MakeBox(world, "a", {Vec3(0), IdentityRotation(), Vec3(1), c.triggerA, c.bodyA});
        GameObject& b =
            MakeBox(world, "b", {Vec3(0.5f, 0, 0), IdentityRotation(), Vec3(1), c.triggerB, c.bodyB});
        for (int i = 0; i < 3; ++i)
            world.Step(kDt);
        const int contacts = c.expect == Expect::Contact ? 1 : 0;
        const int entries = c.expect == Expect::TriggerEntry ? 1 : 0;
        EXPECT_EQ(RecorderOf(a).collisions, contacts) << c.name;
        EXPECT_EQ(RecorderOf(b).collisions, contacts) << c.name;
        EXPECT_EQ(RecorderOf(a).triggers, entries) << c.name;
        EXPECT_EQ(RecorderOf(b).triggers, entries) << c.name;
        if (entries) {
            EXPECT_EQ(RecorderOf(a).lastTriggerOther, "b") << c.name;
        }
    }
}

TEST(PhysicsContacts, ChildCollidersBelongToTheirBody) {
    World world;
    GameObject& tram = world.CreateObject("tram");
    tram.AddComponent<Rigidbody>();
    tram.AddComponent<Recorder>();
    GameObject& hull = world.CreateObject("hull", &tram.transform());
    hull.AddComponent<BoxCollider>();
    hull.AddComponent<Recorder>();
    GameObject& sensor = world.CreateObject("sensor", &tram.transform());
    sensor.AddComponent<BoxCollider>().isTrigger = true;
    GameObject& finish =
        MakeBox(world, "finish", {Vec3(0.5f, 0, 0), IdentityRotation(), Vec3(1), true, false});
    world.Step(kDt);

    // The hull and the sensor (one body) do not meet; each meets the finish, and the tram, which owns
    // the body, hears both as well as the hull's own object hearing its one.
    EXPECT_EQ(RecorderOf(hull).triggers, 1);
    EXPECT_EQ(RecorderOf(tram).triggers, 2);
    EXPECT_EQ(RecorderOf(finish).triggers, 2);
    EXPECT_EQ(world.System<Physics>().overlapCount(), 2);
}

// Rotations, scale and centre offsets decide overlaps, not the enclosing axis-aligned boxes.
TEST(PhysicsContacts, OrientedBoxesOverlapAsTheyStand) {
    const Quat yaw45 = AngleAxisDegrees(45.0f, Vec3(0, 1, 0));
    const Quat roll45 = AngleAxisDegrees(45.0f, Vec3(0, 0, 1));
    // A cube turned so that one edge runs along (0, 1, -1) and faces that edge towards -(0, 1, 1):
    // against a plain cube only the cross product of the two edges can separate them.
    const Vec3 n = glm::normalize(Vec3(0, 1, 1));
    const Vec3 e = glm::normalize(Vec3(0, 1, -1));
    const Vec3 f1 = glm::normalize(Vec3(1, 0, 0) + n);
    const Vec3 f2 = glm::normalize(Vec3(1, 0, 0) - n);
    Quat crossed = glm::quat_cast(glm::mat3(f1, f2, e));
    if (glm::determinant(glm::mat3(f1, f2, e)) < 0) crossed = glm::quat_cast(glm::mat3(f1, f2, -e));

    struct Case {
        const char* name;
        BoxSetup a, b;
        Vec3 centerB{0.0f};
        bool overlap;
    };
    const Case cases[] = {
        {"side by side with a gap", {}, {Vec3(1.05f, 0, 0)}, {}, false},
        {"overlapping faces", {}, {Vec3(0.95f, 0, 0)}, {}, true},
        {"turned corner reaches in", {}, {Vec3(1.15f, 0, 0), yaw45}, {}, true},
        {"turned corner falls short", {}, {Vec3(1.25f, 0, 0), yaw45}, {}, false},
        // The enclosing boxes of these overlap; the boxes do not.
        {"two diamonds corner to corner", {Vec3(0), yaw45}, {Vec3(1, 0, 1), yaw45}, {}, false},
        {"long beam beside a cube",
         {Vec3(0), roll45, Vec3(4, 0.2f, 0.2f)},
         {Vec3(1.2f, -1.2f, 0)},
         {},
         false},
        {"long beam through a cube", {Vec3(0), roll45, Vec3(4, 0.2f, 0.2f)}, {Vec3(1.2f, 1.2f, 0)}, {}, true},
        {"crossed edges apart", {}, {n * 1.6f, crossed}, {}, false},
        {"crossed edges through", {}, {n * 1.3f, crossed}, {}, true},
        {"stretched reaches", {}, {Vec3(1.9f, 0, 0), IdentityRotation(), Vec3(3, 1, 1)}, {}, true},
        {"stretched falls short", {}, {Vec3(2.1f, 0, 0), IdentityRotation(), Vec3(3, 1, 1)}, {}, false},
        {"centre offset reaches", {}, {Vec3(2.5f, 0, 0)}, Vec3(-1.6f, 0, 0), true},
        {"centre offset turned away",
         {},
         {Vec3(2.5f, 0, 0), AngleAxisDegrees(180.0f, Vec3(0, 1, 0))},
         Vec3(-1.6f, 0, 0),
         false},
    };
    for (const Case& c : cases) {
        World world;
        BoxSetup a = c.a, b = c.b;
        a.body = true;
        GameObject& objectA = MakeBox(world, "a", a);
        GameObject& objectB = MakeBox(world, "b", b);
        objectB.GetComponent<BoxCollider>()->center = c.centerB;
        world.Step(kDt);
        EXPECT_EQ(RecorderOf(objectA).collisions, c.overlap ? 1 : 0) << c.name;
        EXPECT_EQ(RecorderOf(objectB).collisions, c.overlap ? 1 : 0) << c.name;
    }
}

// A collider's world box is its local box carried through every ancestor, whichever of them stand
// at the origin unturned and unscaled, and it follows an ancestor that starts to move.
TEST(BoxColliderWorldBox, FollowsEveryAncestor) {
    struct Placement {
        Vec3 position{0.0f};
        Quat rotation = IdentityRotation();
        Vec3 scale{1.0f};
    };
    const Placement none;
    const Placement turned{Vec3(3, 1, -2), AngleAxisDegrees(30.0f, Vec3(0, 1, 0)), Vec3(2.0f)};
    const Placement scaledOnly{Vec3(0.0f), IdentityRotation(), Vec3(3.0f)};
    const Placement movedOnly{Vec3(0, 0, 5)};
    const std::vector<std::vector<Placement>> chains = {
        {none, none},
        {none, turned},
        {turned, none},
        {none, turned, none, none, scaledOnly},
        {movedOnly, none, none, none, none, none},
    };
    for (size_t c = 0; c < chains.size(); ++c) {
        World world;
        Transform* parent = nullptr;
        std::vector<Transform*> ancestors;
        for (const Placement& p : chains[c]) {
            Transform& t = world.CreateObject("group", parent).transform();
            t.SetLocalPosition(p.position);
            t.SetLocalRotation(p.rotation);
            t.SetLocalScale(p.scale);
            ancestors.push_back(&t);
            parent = &t;
        }
        GameObject& object = world.CreateObject("box", parent);
        object.transform().SetLocalPosition(Vec3(1, 2, 3));
        object.transform().SetLocalRotation(AngleAxisDegrees(-20.0f, Vec3(1, 0, 0)));
        auto& box = object.AddComponent<BoxCollider>();
        box.center = Vec3(0.5f, 0, 0);
        box.size = Vec3(2, 1, 4);

        auto expectMatchesMatrix = [&](const char* when) {
            const Mat4 m = object.transform().LocalToWorldMatrix();
            const OrientedBox world = box.WorldBox();
            EXPECT_LT(Distance(world.center, Vec3(m * Vec4(box.center, 1.0f))), 1e-4f) << c << when;
            for (int axis = 0; axis < 3; ++axis) {
                const Vec3 edge(m[axis]);
                EXPECT_NEAR(world.halfExtents[axis], glm::length(edge) * box.size[axis] * 0.5f, 1e-4f)
                    << c << when;
                EXPECT_LT(Distance(world.axes[axis], glm::normalize(edge)), 1e-4f) << c << when;
            }
        };
        expectMatchesMatrix(" as built");
        object.transform().SetLocalPosition(object.transform().localPosition() + Vec3(2, 0, 0));
        expectMatchesMatrix(" after it moved");
        object.transform().SetLocalRotation(AngleAxisDegrees(40.0f, Vec3(0, 1, 0)));
        expectMatchesMatrix(" after it turned");
        box.size = Vec3(1, 3, 1);
        expectMatchesMatrix(" after its size changed");
        ancestors.front()->SetLocalPosition(ancestors.front()->localPosition() + Vec3(0, 0, 7));
        ancestors.back()->SetLocalRotation(AngleAxisDegrees(90.0f, Vec3(0, 0, 1)));
        expectMatchesMatrix(" after its ancestors moved");
        object.transform().SetLocalPosition(object.transform().localPosition() + Vec3(0, -1, 0));
        expectMatchesMatrix(" after it moved below moved ancestors");
        object.transform().SetParent(ancestors.front());
        object.transform().SetLocalPosition(object.transform().localPosition() + Vec3(0, 0, 1));
        expectMatchesMatrix(" after it moved to another parent");
        object.transform().SetLocalPosition(object.transform().localPosition() + Vec3(0.25f, 0, 0));
        expectMatchesMatrix(" after it moved there");

        // A box carried along from the last one is the very box worked out afresh.
        GameObject& twin = world.CreateObject("twin", object.transform().parent());
        twin.transform().SetLocalPosition(object.transform().localPosition());
        twin.transform().SetLocalRotation(object.transform().localRotation());
        twin.transform().SetLocalScale(object.transform().localScale());
        auto& fresh = twin.AddComponent<BoxCollider>();
        fresh.center = box.center;
        fresh.size = box.size;
        EXPECT_TRUE(SameBits(fresh.WorldBox(), box.WorldBox())) << c;
    }
}

TEST(PhysicsContacts, DisabledCollidersAndInactiveObjectsEndOverlapsSilently) {
    World world;
    GameObject& volume = MakeBox(world, "volume", {Vec3(0), IdentityRotation(), Vec3(1), true, false});
    GameObject& tram = MakeBox(world, "tram", {Vec3(0.5f, 0, 0), IdentityRotation(), Vec3(1), false, true});
    GameObject& idle = MakeBox(world, "idle", {Vec3(-0.5f, 0, 0), IdentityRotation(), Vec3(1), false, true});
    idle.GetComponent<BoxCollider>()->SetEnabled(false);  // off before it ever met anything
    world.Step(kDt);
    ASSERT_EQ(RecorderOf(volume).triggers, 1);
    EXPECT_EQ(RecorderOf(idle).triggers, 0);

    auto stepAndCount = [&](int steps) {
        for (int i = 0; i < steps; ++i)
            world.Step(kDt);
        return RecorderOf(volume).triggers;
    };
    // Switched off while inside: nothing is said; on again while still inside: a new entry.
    volume.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(stepAndCount(3), 1);
    volume.GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(stepAndCount(3), 2);

    // The same for an object deactivated and activated again.
    tram.SetActive(false);
    EXPECT_EQ(stepAndCount(3), 2);
    EXPECT_EQ(RecorderOf(tram).triggers, 2);
    tram.SetActive(true);
    EXPECT_EQ(stepAndCount(3), 3);
    EXPECT_EQ(RecorderOf(tram).triggers, 3);

    // Destroyed (at the end of the frame): it leaves the registry with its object.
    world.Destroy(tram);
    stepAndCount(2);
    EXPECT_EQ(world.System<Physics>().colliderCount(), 1);  // the volume; the idle box is still off
    EXPECT_EQ(world.System<Physics>().overlapCount(), 0);
}

// The tutorial stop disables the volume it was told about; the volume's own side then hears nothing.
class DisableOther final : public Component {
protected:
    void OnTriggerEnter(Collider& other) override { other.SetEnabled(false); }
};

TEST(PhysicsContacts, AHandlerThatDisablesTheOtherColliderEndsTheReport) {
    World world;
    GameObject& tram = MakeBox(world, "tram", {Vec3(0), IdentityRotation(), Vec3(1), false, true});
    tram.AddComponent<DisableOther>();
    GameObject& stop = MakeBox(world, "stop", {Vec3(0.5f, 0, 0), IdentityRotation(), Vec3(1), true, false});
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_EQ(RecorderOf(tram).triggers, 1);
    EXPECT_EQ(RecorderOf(stop).triggers, 0);
    EXPECT_FALSE(stop.GetComponent<BoxCollider>()->enabled());
}

TEST(PhysicsContacts, CollidersAtRestMeetWhatMovesAndMeetAgainWhenTheyChange) {
    // Scenery settles into the resting index after a few steps; then each way it can change, or
    // be met, must still be seen.
    World world;
    GameObject& scenery = world.CreateObject("Scenery");
    std::vector<GameObject*> row;
    for (int i = 0; i < 40; ++i) {
        GameObject& box = MakeBox(world, "box" + std::to_string(i), {Vec3(2.0f * i, 0, 0)});
        box.transform().SetParent(&scenery.transform());
        row.push_back(&box);
    }
    GameObject& volume = MakeBox(world, "volume", {Vec3(20, 0, 10), IdentityRotation(), Vec3(5, 1, 1), true});
    GameObject& car = MakeBox(world, "car", {Vec3(-3, 0, -5), IdentityRotation(), Vec3(1), false, true});
    GameObject& stop = MakeBox(world, "stop", {Vec3(20, 0, 1.1f), IdentityRotation(), Vec3(0.2f), true});
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i)
            world.Step(kDt);
    };
    run(30);
    ASSERT_EQ(world.System<Physics>().overlapCount(), 0);

    // Driven along the row: one contact per box.
    car.transform().SetLocalPosition(
        {car.transform().localPosition().x, car.transform().localPosition().y, 0.0f});
    for (int frame = 0; frame < 220; ++frame) {
        car.transform().SetLocalPosition({-3.0f + 0.4f * static_cast<float>(frame),
                                          car.transform().localPosition().y,
                                          car.transform().localPosition().z});
        world.Step(kDt);
    }
    EXPECT_EQ(RecorderOf(car).collisions, 40);

    // Parked inside box 10, on the stop: box 10 switched off and on is a new meeting; the stop,
    // whose slot in the registry moved meanwhile, is still being met, not met anew.
    car.transform().SetLocalPosition({20.0f, 0.0f, 0.8f});
    run(30);
    const int parked = RecorderOf(*row[10]).collisions;
    ASSERT_EQ(RecorderOf(stop).triggers, 1);
    row[10]->GetComponent<BoxCollider>()->SetEnabled(false);
    run(1);
    row[10]->GetComponent<BoxCollider>()->SetEnabled(true);
    run(1);
    car.transform().SetLocalPosition(car.transform().localPosition() + Vec3(0.01f, 0.0f, 0.0f));
    run(1);
    EXPECT_EQ(RecorderOf(*row[10]).collisions, parked + 1);
    EXPECT_EQ(RecorderOf(stop).triggers, 1);

    // A resting box grown until it reaches the car, which stands clear between two boxes.
    car.transform().SetLocalPosition({25.0f, 0.0f, 0.0f});
    car.transform().SetLocalScale(Vec3(0.5f));
    run(30);
    const int before = RecorderOf(*row[13]).collisions;
    row[13]->GetComponent<BoxCollider>()->size.x = 3.0f;
    run(1);
    EXPECT_EQ(RecorderOf(*row[13]).collisions, before + 1);

    // The whole row moved by its parent onto the volume (x 17.5 to 22.5): boxes 9, 10 and 11.
    scenery.transform().SetLocalPosition(
        {scenery.transform().localPosition().x, scenery.transform().localPosition().y, 10.0f});
    run(1);
    EXPECT_EQ(RecorderOf(volume).triggers, 3);

    // A long resting box turned where it stands until its end reaches the car: the same centre, a new
    // enclosing box.
    GameObject& beam = MakeBox(world, "beam", {Vec3(0, 0, -20), IdentityRotation(), Vec3(6, 1, 0.2f)});
    car.transform().SetLocalPosition({0.0f, 0.0f, -17.5f});
    run(30);
    ASSERT_EQ(RecorderOf(beam).collisions, 0);
    beam.transform().SetLocalRotation(AngleAxisDegrees(90.0f, Vec3(0, 1, 0)));
    run(1);
    EXPECT_EQ(RecorderOf(beam).collisions, 1);
}

TEST(PhysicsRaycast, NearestHitThroughTheMask) {
    World world;
    auto wallAt = [&](const std::string& name, float z, int layer, bool trigger = false) -> GameObject& {
        GameObject& wall = MakeBox(world, name, {Vec3(0, 0, z), IdentityRotation(), Vec3(4, 4, 1), trigger});
        wall.SetLayer(layer);
        return wall;
    };
    wallAt("default", 2.0f, 0);
    GameObject& near8 = wallAt("near8", 5.0f, 8);
    GameObject& far9 = wallAt("far9", 9.0f, 9);
    GameObject& mist = wallAt("mist", 3.0f, 8, true);
    GameObject& turned = MakeBox(world, "turned", {Vec3(10, 0, 5), AngleAxisDegrees(45.0f, Vec3(0, 1, 0))});
    turned.SetLayer(10);
    Physics& physics = world.System<Physics>();

    struct Case {
        const char* name;
        Vec3 origin, direction;
        float maxDistance;
        LayerMask mask;
        QueryTriggers triggers;
        GameObject* expected;
        float distance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"everything: the nearest", Vec3(0), Vec3(0, 0, 1), inf, LayerMask::Everything(),
         QueryTriggers::Ignore, nullptr, 1.5f},
        {"layers 8 and 9: triggers ignored", Vec3(0), Vec3(0, 0, 1), inf, LayerMask::GetMask({8, 9}),
         QueryTriggers::Ignore, &near8, 4.5f},
        {"layers 8 and 9 with triggers", Vec3(0), Vec3(0, 0, 2), inf, LayerMask::GetMask({8, 9}),
         QueryTriggers::Collide, &mist, 2.5f},
        {"layer 9 only", Vec3(0), Vec3(0, 0, 1), inf, LayerMask::GetMask({9}), QueryTriggers::Ignore, &far9,
         8.5f},
        {"too short", Vec3(0), Vec3(0, 0, 1), 8.4f, LayerMask::GetMask({9}), QueryTriggers::Ignore, nullptr,
         -1},
        {"empty mask", Vec3(0), Vec3(0, 0, 1), inf, LayerMask(), QueryTriggers::Ignore, nullptr, -1},
        {"from inside a wall it sees beyond", Vec3(0, 0, 5), Vec3(0, 0, 1), inf, LayerMask::GetMask({8, 9}),
         QueryTriggers::Ignore, &far9, 3.5f},
        {"pointing away", Vec3(0), Vec3(0, 0, -1), inf, LayerMask::Everything(), QueryTriggers::Ignore,
         nullptr, -1},
        {"zero direction", Vec3(0), Vec3(0), inf, LayerMask::Everything(), QueryTriggers::Ignore, nullptr,
         -1},
        // The turned cube's corner points at the ray: half a diagonal in front of its centre.
        {"turned cube's corner", Vec3(0, 0, 5), Vec3(1, 0, 0), inf, LayerMask::GetMask({10}),
         QueryTriggers::Ignore, &turned, 10.0f - std::sqrt(0.5f)},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool found = physics.Raycast(c.origin, c.direction, c.maxDistance, c.mask, hit, c.triggers);
        const bool expectHit = c.distance >= 0.0f;
        ASSERT_EQ(found, expectHit) << c.name;
        if (!found) continue;
        if (c.expected) {
            EXPECT_EQ(hit.gameObject.get(), c.expected) << c.name;
        }
        EXPECT_EQ(&hit.collider->gameObject(), hit.gameObject.get()) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
        EXPECT_NEAR(Distance(hit.point, c.origin + Normalize(c.direction) * c.distance), 0.0f, 1e-4f)
            << c.name;
    }
    EXPECT_THROW(LayerMask::GetMask({32}), std::out_of_range);
}

TEST(PhysicsStep, SteadyStepsAllocateNothing) {
    World world;
    Physics& physics = world.System<Physics>();
    for (int i = 0; i < 40; ++i)
        MakeBox(world, "static" + std::to_string(i),
                {Vec3(2.0f * i, 0, 0), IdentityRotation(), Vec3(1), i % 4 == 0});
    GameObject& car = MakeBox(world, "car", {Vec3(-2, 0, 0), IdentityRotation(), Vec3(1), false, true});
    int heard = 0;
    physics.AddContactListener([&](const ContactEvent&) { ++heard; });

    auto driveAcross = [&] {
        for (int frame = 0; frame < 200; ++frame) {
            car.transform().SetLocalPosition({-2.0f + 0.4f * static_cast<float>(frame),
                                              car.transform().localPosition().y,
                                              car.transform().localPosition().z});
            physics.PhysicsStep(kDt);
        }
    };
    driveAcross();  // the buffers grow to the scene's size
    const int heardBefore = heard;
    testing::StartCountingAllocations();
    driveAcross();
    EXPECT_EQ(testing::StopCountingAllocations(), 0);
    EXPECT_EQ(heard - heardBefore, 40);  // it did meet every box again on the way
}

}  // namespace
}  // namespace platform
