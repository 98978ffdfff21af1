#pragma once
// The autopilot's drive planner: when to hold and when to let go so that the tram never shares a
// stretch of its track with a car or a train.
//
// The tram has one control: holding speeds it up at its acceleration towards its top speed, letting go
// brakes it at the same rate. So the planner looks at a small family of futures, "hold for k seconds,
// then let go until the tram stands", and holds this frame whenever one of them that begins with a hold
// is clear of every blocked stretch. Each car or train that will cross the track blocks a stretch of
// it (distances along the track) for a while (seconds from now): a box in distance and time. Standing
// still outside every crossing is always safe, so a future that ends standing before a crossing keeps
// the tram safe however the traffic turns out; one that ends on a crossing is refused.
//
// Distances are units along the track, times seconds of game time from now.

#include <limits>
#include <vector>

namespace play {

inline constexpr double kNever = std::numeric_limits<double>::infinity();

// Where the tram is and what it can do.
struct TramMotion {
    double distance = 0;      // of its centre along the track
    double speed = 0;         // now
    double acceleration = 0;  // up while holding, down while not
    double topSpeed = 0;
    double halfLength = 0;  // of its body, from the centre to either end
};

// A stretch of track [from, to] that the tram's body must not touch between the two times.
struct BlockedStretch {
    double from = 0, to = 0;
    double start = 0, end = kNever;
};

// The tram's future under one plan: hold for `hold` seconds, then let go until it stands.
class Trajectory {
public:
    Trajectory(const TramMotion& tram, double hold);

    // The first time the tram's centre reaches `distance`; kNever when it stands before it.
    double TimeToReach(double distance) const;
    double stopDistance() const { return stopDistance_; }
    double stopTime() const { return stopTime_; }

    // When the body first touches the stretch while it is blocked; kNever when it never does.
    double FirstContact(const BlockedStretch& stretch) const;

private:
    struct Piece {
        double time, distance, speed, acceleration, duration;
    };
    Piece pieces_[3];
    int count_ = 0;
    double start_ = 0;
    double halfLength_ = 0;
    double stopDistance_ = 0;
    double stopTime_ = 0;
};

struct Decision {
    bool hold = false;
    bool safe = false;          // a clear plan was found (otherwise the least bad one is taken)
    double planHold = 0;        // the hold of the plan chosen
    double contactAt = kNever;  // of that plan, when it is not safe
};

// Holds when some plan that begins with a hold of at least `frame` seconds is clear; else lets go when
// letting go is clear; else takes the plan whose first contact comes latest.
Decision Decide(const TramMotion& tram, const std::vector<BlockedStretch>& blocked, double frame);

}  // namespace play
