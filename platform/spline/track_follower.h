#pragma once
// TrackFollower: places its object on a Track and moves it forward along it.
//
// It ticks in LateUpdate, after every Update of the frame, so whatever moved the track or changed the
// follower's settings this frame is seen: each tick it first refreshes its place on the track (the track
// object may have moved), then calls OnTrackTick with the frame's scaled delta time. The default tick is
// the follower's own constant-speed following: `followSpeed` units per second while `follow` is set. A
// drive model derives from this class and overrides OnTrackTick with its own step, which replaces that
// following (it may call the base to keep it).
//
// On an open track the follower stops at the end and raises the end-reached notification once, when it
// first arrives there; moving it back off the end arms the notification again. A closed track wraps
// round and has no end.

#include <functional>

#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "platform/spline/track.h"

namespace platform {

class TrackFollower : public Component {
public:
    bool follow = true;
    float followSpeed = 1.0f;  // units per second
    // Called after OnEndReached, with the object already placed at the end.
    std::function<void()> endReachedListener;

    // Places the object at the track's start. An empty Ref leaves the follower without a track: it
    // then stands still and skips its ticks.
    void SetTrack(Ref<Track> track);
    const Ref<Track>& track() const { return track_; }
    // A live track that has a curve.
    bool HasTrack() const;

    // Travels `distance` units along the track (backward when negative, stopping at the start) and
    // places the object there. Throws std::logic_error naming the object when it has no track.
    void Move(double distance);

    double fraction() const { return fraction_; }  // arc-length fraction, 0..1
    double distance() const;                       // units from the start
    double trackLength() const;                    // 0 without a track
    bool endReached() const { return endReached_; }

protected:
    void LateUpdate() override;
    virtual void OnTrackTick(float dt);
    virtual void OnEndReached() {}

private:
    void Place();

    Ref<Track> track_;
    double fraction_ = 0.0;
    bool endReached_ = false;
};

}  // namespace platform
