#pragma once
// SplineDone: a path of cubic Bezier curves joined at anchors, for scene objects that are given one in
// the scene (the tram drives on the track toolkit instead). It evaluates by curve parameter t (0 at the
// first anchor, 1 at the end of the path) or by distance, walking from the start; everything is in
// single precision with t stepped by repeated addition, so its results are those of the path as
// designed. The walk's steps are kept in a table, so a call looks its distance up instead of walking
// again; the table is thrown away when the anchors, the loop flag, the object's position or the step
// differ from what it was walked with. splineFollower moves an object along one, looping at the end.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "platform/scene/template.h"

namespace game {

using platform::Vec3;

// All three are positions relative to the path object's position, not offsets from the anchor.
class Anchor {
public:
    Vec3 position{0.0f};
    Vec3 handleAPosition{0.0f};  // incoming: third control point of the curve that ends here
    Vec3 handleBPosition{0.0f};  // outgoing: second control point of the curve that starts here
};

struct Point {
    float t = 0.0f;
    Vec3 position{0.0f};  // world position at t
    Vec3 forward{0.0f};   // unit direction towards the next sample, or zero
    Vec3 normal{0.0f};    // the path's normal when the list was built
};

class SplineDone final : public platform::Component {
public:
    // Listeners hear (sender) after SetDirty has recomputed the path; removed by the id they got.
    class DirtyEvent final {
    public:
        using Listener = std::function<void(SplineDone& sender)>;
        int AddListener(Listener listener);
        void RemoveListener(int id);
        bool HasListeners() const { return !listeners_.empty(); }
        void Raise(SplineDone& sender) const;

    private:
        std::vector<std::pair<int, Listener>> listeners_;
        int nextId_ = 1;
    };

    DirtyEvent OnDirty;
    std::shared_ptr<const platform::Template> dots;
    Vec3 normal{0.0f, 0.0f, -1.0f};
    bool closedLoop = false;
    std::vector<std::shared_ptr<Anchor>> anchorList;
    float pointAmountInCurve = 0.0f;  // samples for the whole path, despite the name; computed
    float pointAmountPerUnitInCurve = 2.0f;
    std::vector<Point> pointList;  // in t order: a list edited by hand keeps it so
    float splineLength = 0.0f;

    // Throw std::out_of_range naming the anchor or sample they would read when it does not exist: a
    // position needs 2 anchors on an open path and 1 on a closed one; t below 0 always fails, and on
    // an open path so does t from n / (n - 1) up. A stepSize below 2^-24 (including 0, negative and
    // NaN) would never finish the walk and throws std::invalid_argument.
    Vec3 GetPositionAt(float t) const;
    Vec3 GetForwardAt(float t) const;  // interpolated between samples, not re-normalised
    Point GetPreviousPoint(float t) const;
    Point GetClosestPoint(float t) const;  // nearest in t; the earlier sample on a tie
    // A distance of 0 or less gives the start; one the walk does not reach (within the final step, or
    // past the end) gives the end.
    Vec3 GetPositionAtUnits(float unitDistance, float stepSize) const;
    Vec3 GetForwardAtUnits(float unitDistance, float stepSize) const;
    // Both of the above from one walk, as a follower reads them every frame.
    void GetPlacementAtUnits(float unitDistance, float stepSize, Vec3& position, Vec3& forward) const;
    float GetSplineLength(float stepSize) const;

    std::vector<std::shared_ptr<Anchor>>& GetAnchorList() { return anchorList; }
    std::vector<Point>& GetPointList() { return pointList; }
    bool GetClosedLoop() const { return closedLoop; }

    // Editing: none of these recompute anything; SetDirty does.
    void AddAnchor();
    void RemoveLastAnchor();
    void SetAllZZero();
    void SetAllYZero();
    // Recomputes the length and the sample positions (keeping their number and t), then notifies.
    void SetDirty();
    // Places a copy of `dots` on every sample; each copy follows its sample from then on.
    void PrintPath();

    static Vec3 QuadraticLerp(Vec3 a, Vec3 b, Vec3 c, float t);
    static Vec3 CubicLerp(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float t);

    void SetupPointList();
    void UpdatePointList();
    void UpdateForwardVectors();

protected:
    void Awake() override;

private:
    struct Walk {
        bool reached;
        float t;
        float total;
        float step;  // length of the last step's chord
        Vec3 position;
    };
    // The walk's samples so far, and where it stands: it goes on from there when a call asks for a
    // distance beyond them. Valid while the inputs it was walked from are unchanged (bit for bit).
    struct WalkTable {
        struct Sample {
            float t;
            float total;
            float step;
            Vec3 position;
        };
        struct SeenAnchor {
            bool present;
            Anchor anchor;
        };
        bool valid = false;
        float stepSize = 0.0f;
        Vec3 origin{0.0f};
        bool closedLoop = false;
        std::vector<SeenAnchor> anchors;
        std::vector<Sample> samples;
        size_t finite = 0;  // samples before the first whose total is not a number
        Vec3 previous{0.0f};
        float nextT = 0.0f;
        float total = 0.0f;
        bool finished = false;  // t has reached 1
    };
    Walk WalkTo(float unitDistance, float stepSize) const;
    // What the walk to unitDistance gives for the position and for the heading there.
    Vec3 PositionAlong(const Walk& walk, float unitDistance, float stepSize) const;
    Vec3 ForwardAlong(const Walk& walk, float unitDistance, float stepSize) const;
    Walk WalkFromStart(float unitDistance, float stepSize) const;
    WalkTable* TableFor(float stepSize) const;  // null for a step too fine to keep
    void ExtendWalk(WalkTable& table) const;
    const Anchor& AnchorAt(int index, const char* operation, float t) const;
    Vec3 CurvePoint(int from, int to, float local, float t) const;
    size_t PreviousIndex(float t, const char* operation) const;
    void RequireStep(float stepSize, const char* operation) const;
    void RequirePoints(const char* operation) const;
    std::string Name() const;

    mutable WalkTable walk_;
};

// Copies its sample's position every frame, so a marker follows later refreshes of the path.
class SplinePointMarker final : public platform::Component {
public:
    platform::Ref<SplineDone> path;
    size_t index = 0;

protected:
    void Update() override;
};

enum class MovementType { Normalized = 0, Units = 1 };

class splineFollower final : public platform::Component {
public:
    platform::Ref<SplineDone> spline;
    float speed = 1.0f;  // path fraction per second (Normalized) or units per second (Units)
    MovementType movementType = MovementType::Normalized;
    float moveAmount = 0.0f;
    float maxMoveAmount = 0.0f;

protected:
    // Reads the length once, after every object of the scene has been created.
    void Start() override;
    void Update() override;
};

}  // namespace game
