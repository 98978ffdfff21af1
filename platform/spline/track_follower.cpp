/*
 * Keeps the follower's place as one arc-length fraction: moving advances it through the curve, and
 * placing turns it into a position and heading taken from the track object. Ticks place first and
 * move second, so a follower standing still is still carried along by a moving track.
 */
#include "platform/spline/track_follower.h"

#include <stdexcept>

#include "platform/scene/game_object.h"
#include "platform/time/time.h"

namespace platform {

void TrackFollower::SetTrack(Ref<Track> track) {
    track_ = std::move(track);
    fraction_ = 0.0;
    endReached_ = false;
    if (HasTrack()) Place();
}

bool TrackFollower::HasTrack() const {
    const Track* track = track_.get();
    return track && track->HasCurve();
}

double TrackFollower::distance() const {
    return fraction_ * trackLength();
}

double TrackFollower::trackLength() const {
    return HasTrack() ? track_->curve().Length() : 0.0;
}

void TrackFollower::Move(double distance) {
    if (!HasTrack())
        throw std::logic_error("TrackFollower on '" + gameObject().name() + "' cannot move: it has no track");
    const TrackCurve& curve = track_->curve();
    fraction_ = curve.Travel(fraction_, distance);
    Place();
    // Travel yields exactly 1 once an open curve's end is reached, so no tolerance is needed.
    const bool atEnd = !curve.closed() && fraction_ >= 1.0;
    if (atEnd == endReached_) return;
    // Stored before the callbacks run, so a Move made from inside them compares against the new
    // state and does not announce the same arrival twice.
    endReached_ = atEnd;
    if (!atEnd) return;
    OnEndReached();
    if (endReachedListener) endReachedListener();
}

void TrackFollower::Place() {
    const Track& track = *track_;
    transform().SetPositionAndRotation(track.PositionAt(fraction_),
                                       LookRotation(track.DirectionAt(fraction_)));
}

void TrackFollower::LateUpdate() {
    if (!HasTrack()) return;
    Place();
    OnTrackTick(Time().deltaTime);
}

void TrackFollower::OnTrackTick(float dt) {
    if (follow) Move(static_cast<double>(followSpeed) * dt);
}

}  // namespace platform
