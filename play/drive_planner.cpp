/*
 * Models each plan as up to three pieces of constant acceleration and works out when the tram's
 * body would enter a blocked stretch. Decide builds one Trajectory per candidate hold, takes the
 * earliest contact over all stretches, and returns at the first plan that has none. Only the list
 * of holds outlives a call; everything else is worked out anew from the tram's state and the
 * stretches passed in.
 */
#include "play/drive_planner.h"

#include <algorithm>
#include <cmath>

namespace play {
namespace {

// The holds tried, longest first: fine steps where a crossing is near, coarse ones for the open road.
std::vector<double> Holds() {
    std::vector<double> holds;
    for (double k = 8.0; k > 2.0 + 1e-9; k -= 0.25)
        holds.push_back(k);
    // The bound lies halfway between the last step, 0.1, and zero, so rounding from the repeated
    // subtraction can neither drop 0.1 nor add a hold of almost nothing.
    for (double k = 2.0; k > 0.05; k -= 0.1)
        holds.push_back(k);
    return holds;
}

const std::vector<double>& PlanHolds() {
    static const std::vector<double> holds = Holds();
    return holds;
}

}  // namespace

Trajectory::Trajectory(const TramMotion& tram, double hold)
    : start_(tram.distance), halfLength_(tram.halfLength) {
    double t = 0, s = tram.distance, v = std::max(0.0, tram.speed);
    const double a = std::max(0.0, tram.acceleration);
    // Appends a piece and moves t, s and v to its end. An endless piece returns before that
    // arithmetic, where zero times infinity would give NaN.
    auto add = [&](double acceleration, double duration) {
        if (duration <= 0) return;
        pieces_[count_++] = {t, s, v, acceleration, duration};
        if (std::isinf(duration)) return;
        s += v * duration + 0.5 * acceleration * duration * duration;
        v = std::max(0.0, v + acceleration * duration);
        t += duration;
    };
    if (hold > 0) {
        // At speed 4 with top speed 10 and acceleration 3, a hold of 5 s rises for 2 s and cruises
        // for 3 s.
        const double rising = a > 0 && v < tram.topSpeed ? std::min(hold, (tram.topSpeed - v) / a) : 0.0;
        add(a, rising);
        if (rising > 0) v = std::min(v, tram.topSpeed);
        add(0.0, hold - rising);
    }
    if (v > 0) {
        // Without acceleration the tram never slows down: it rolls on at this speed.
        if (a > 0) {
            add(-a, v / a);
            v = 0;
        } else {
            add(0.0, kNever);
        }
    }
    stopDistance_ = v > 0 ? kNever : s;
    stopTime_ = v > 0 ? kNever : t;
}

double Trajectory::TimeToReach(double distance) const {
    if (distance <= start_) return 0;
    for (int i = 0; i < count_; ++i) {
        const Piece& p = pieces_[i];
        const double gap = distance - p.distance;
        const double end = std::isinf(p.duration) ? kNever
                                                  : p.distance + p.speed * p.duration +
                                                        0.5 * p.acceleration * p.duration * p.duration;
        if (distance > end) continue;
        if (p.acceleration == 0) return p.speed > 0 ? p.time + gap / p.speed : kNever;
        // Solves the distance equation for the speed at the target: speed 6, acceleration -3 and
        // gap 4.5 give root 3, hence 1 s. Rounding near the stop can push the sum below zero, so
        // it is clamped.
        const double root = std::sqrt(std::max(0.0, p.speed * p.speed + 2.0 * p.acceleration * gap));
        return p.time + std::min(p.duration, (root - p.speed) / p.acceleration);
    }
    return kNever;
}

double Trajectory::FirstContact(const BlockedStretch& stretch) const {
    // The centre stands for the whole body by widening the stretch at both ends: 20 to 24 with
    // half length 3 becomes 17 to 27. A tram that stops inside never reaches the far end, so it
    // stays in contact until the block ends.
    const double front = TimeToReach(stretch.from - halfLength_);
    if (std::isinf(front)) return kNever;
    const double back = TimeToReach(stretch.to + halfLength_);
    const double from = std::max(stretch.start, front), to = std::min(stretch.end, back);
    return from < to ? from : kNever;
}

Decision Decide(const TramMotion& tram, const std::vector<BlockedStretch>& blocked, double frame) {
    auto firstContact = [&](double hold) {
        const Trajectory plan(tram, hold);
        double first = kNever;
        for (const BlockedStretch& stretch : blocked)
            first = std::min(first, plan.FirstContact(stretch));
        return first;
    };
    Decision best;
    best.contactAt = -1;
    for (double hold : PlanHolds()) {
        // Holds run from long to short, so all that follow are shorter than the frame too.
        if (hold < frame) break;
        const double contact = firstContact(hold);
        if (std::isinf(contact)) return {true, true, hold, kNever};
        if (contact > best.contactAt) best = {true, false, hold, contact};
    }
    const double letGo = firstContact(0);
    if (std::isinf(letGo)) return {false, true, 0, kNever};
    // On a tie letting go wins, while among the holds the longer one stays.
    if (letGo >= best.contactAt) best = {false, false, 0, letGo};
    return best;
}

}  // namespace play
