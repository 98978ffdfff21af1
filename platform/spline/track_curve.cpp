#include "platform/spline/track_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

// Along a stretch the Bezier parameter may stray from linear in arc length by at most this many
// units: a hundredth of a millimetre with one unit to the metre.
constexpr double kStretchTolerance = 1e-5;
// Stretches are at most a unit long, so the nearest-point search has candidates a unit apart.
constexpr double kMaxStretchLength = 1.0;
constexpr int kMaxSubdivision = 40;
// With a stretch at least every unit, this keeps the tables to a few megabytes.
constexpr double kMaxLength = 100000.0;

constexpr double kQuadratureTolerance = 1e-10;
constexpr int kMaxQuadratureDepth = 24;

// Five-point Gauss-Legendre on [-1, 1].
constexpr double kGaussNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                   0.9061798459386640};
constexpr double kGaussWeights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                     0.2369268850561891, 0.2369268850561891};

std::string Describe(const char* operation, const char* argument, double value) {
    std::ostringstream out;
    out << "TrackCurve::" << operation << ": " << argument << " is not finite (" << value << ")";
    return out.str();
}

void RequireFinite(double value, const char* operation, const char* argument) {
    if (!std::isfinite(value)) throw std::invalid_argument(Describe(operation, argument, value));
}

bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <typename Segment>
double GaussLength(const Segment& segment, double a, double b) {
    const double half = 0.5 * (b - a);
    const double mid = 0.5 * (a + b);
    double sum = 0.0;
    for (int i = 0; i < 5; ++i)
        sum += kGaussWeights[i] * glm::length(segment.Derivative(mid + half * kGaussNodes[i]));
    return sum * half;
}

// Adaptive: halves until the halves agree with the whole, which copes with the kink in speed where
// a handle sits on its anchor.
template <typename Segment>
double ArcLength(const Segment& segment, double a, double b, double whole, int depth) {
    const double mid = 0.5 * (a + b);
    const double left = GaussLength(segment, a, mid);
    const double right = GaussLength(segment, mid, b);
    if (depth >= kMaxQuadratureDepth || std::fabs(left + right - whole) <= kQuadratureTolerance)
        return left + right;
    return ArcLength(segment, a, mid, left, depth + 1) + ArcLength(segment, mid, b, right, depth + 1);
}

template <typename Segment>
double ArcLength(const Segment& segment, double a, double b) {
    return ArcLength(segment, a, b, GaussLength(segment, a, b), 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Building

TrackCurve::TrackCurve(std::vector<TrackAnchor> anchors, bool closed)
    : anchors_(std::move(anchors)), closed_(closed) {
    const size_t needed = closed_ ? 1 : 2;
    if (anchors_.size() < needed) {
        std::ostringstream out;
        out << "TrackCurve: " << (closed_ ? "a closed" : "an open") << " curve needs at least " << needed
            << " anchor" << (needed == 1 ? "" : "s") << ", got " << anchors_.size();
        throw std::invalid_argument(out.str());
    }
    for (size_t i = 0; i < anchors_.size(); ++i) {
        const TrackAnchor& a = anchors_[i];
        const char* field = !IsFinite(a.position)  ? "position"
                            : !IsFinite(a.handleA) ? "handleA"
                            : !IsFinite(a.handleB) ? "handleB"
                                                   : nullptr;
        if (field)
            throw std::invalid_argument("TrackCurve: anchors[" + std::to_string(i) + "]." + field +
                                        " is not finite");
    }

    const size_t count = closed_ ? anchors_.size() : anchors_.size() - 1;
    segments_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TrackAnchor& from = anchors_[i];
        const TrackAnchor& to = anchors_[(i + 1) % anchors_.size()];
        const glm::dvec3 p0(from.position), p1(from.handleB), p2(to.handleA), p3(to.position);
        segments_.push_back({p0, 3.0 * (p1 - p0), 3.0 * (p0 - 2.0 * p1 + p2), p3 - p0 + 3.0 * (p1 - p2)});
    }

    std::vector<double> lengths(segments_.size());
    double estimate = 0.0;
    for (size_t i = 0; i < segments_.size(); ++i)
        estimate += lengths[i] = ArcLength(segments_[i], 0.0, 1.0);
    if (estimate > kMaxLength) {
        std::ostringstream out;
        out << "TrackCurve: the curve is " << estimate << " units long, more than the " << kMaxLength
            << " a track may be";
        throw std::invalid_argument(out.str());
    }
    for (size_t i = 0; i < segments_.size(); ++i)
        Measure(static_cast<int>(i), 0.0, 1.0, lengths[i], 0);
    if (!(length_ > 0.0))
        throw std::invalid_argument("TrackCurve: the curve has no length (its points coincide)");

    BuildBuckets();
    knots_.reserve(stretches_.size() + 1);
    for (const Stretch& s : stretches_)
        knots_.push_back(Vec3(segments_[s.segment].Position(s.u0)));
    knots_.push_back(Vec3(PositionAtDistance(length_)));
}

// Halves the parameter range until each piece is short and its parameter follows arc length.
void TrackCurve::Measure(int segment, double ua, double ub, double length, int depth) {
    if (!(length > 0.0)) return;  // a piece that does not move: nothing can land on it
    const Segment& s = segments_[segment];
    double bend = 0.0;
    const bool fits = length <= kMaxStretchLength && FitStretch(s, ua, ub, length, bend);
    if (!fits && depth < kMaxSubdivision) {
        const double um = 0.5 * (ua + ub);
        Measure(segment, ua, um, ArcLength(s, ua, um), depth + 1);
        Measure(segment, um, ub, ArcLength(s, um, ub), depth + 1);
        return;
    }
    stretches_.push_back({length_, 1.0 / length, ua, ub - ua, bend, static_cast<int32_t>(segment)});
    length_ += length;
}

// The parameter is taken as u0 + du (w + bend w (1 - w)) at arc-length fraction w of the stretch, with
// bend chosen so the middle is exact; the stretch fits when the quarters are within tolerance too.
bool TrackCurve::FitStretch(const Segment& segment, double ua, double ub, double length, double& bend) const {
    const double du = ub - ua;
    bend = 4.0 * ((ParameterAt(segment, ua, ub, length, 0.5 * length) - ua) / du - 0.5);
    if (std::fabs(bend) > 0.5) return false;  // keeps the parameter rising steadily
    for (double w : {0.125, 0.25, 0.75, 0.875}) {
        const double u = ua + du * (w + bend * w * (1.0 - w));
        if (std::fabs(ArcLength(segment, ua, u) - w * length) > kStretchTolerance) return false;
    }
    return true;
}

// The parameter in [ua, ub] at `target` units past ua: Newton's steps, kept inside a shrinking bracket
// (the speed may fall to 0 where a handle sits on its anchor).
double TrackCurve::ParameterAt(const Segment& segment, double ua, double ub, double length,
                               double target) const {
    double lo = ua, hi = ub;
    double u = ua + (ub - ua) * (target / length);
    for (int i = 0; i < 60; ++i) {
        const double miss = ArcLength(segment, ua, u) - target;
        if (std::fabs(miss) <= kQuadratureTolerance) break;
        (miss > 0.0 ? hi : lo) = u;
        const double speed = glm::length(segment.Derivative(u));
        const double next = speed > 0.0 ? u - miss / speed : 0.5 * (lo + hi);
        u = next > lo && next < hi ? next : 0.5 * (lo + hi);
    }
    return u;
}

void TrackCurve::BuildBuckets() {
    const size_t count = stretches_.size();
    buckets_.resize(count + 1);
    bucketsPerUnit_ = static_cast<double>(count) / length_;
    size_t i = 0;
    for (size_t b = 0; b < count; ++b) {
        const double at = static_cast<double>(b) / bucketsPerUnit_;
        while (i + 1 < count && stretches_[i + 1].start <= at)
            ++i;
        buckets_[b] = static_cast<uint32_t>(i);
    }
    buckets_[count] = static_cast<uint32_t>(count - 1);
}

// ---------------------------------------------------------------------------------------------------
// Lookups

double TrackCurve::ToDistance(double fraction) const {
    const double f = closed_ ? fraction - std::floor(fraction) : std::clamp(fraction, 0.0, 1.0);
    return f * length_;
}

double TrackCurve::WrapDistance(double distance) const {
    if (!closed_) return std::clamp(distance, 0.0, length_);
    double d = std::fmod(distance, length_);
    if (d < 0.0) d += length_;
    // A hair short of a whole lap, from rounding, is the start again.
    return d >= length_ * (1.0 - 1e-12) ? 0.0 : d;
}

TrackCurve::Place TrackCurve::Locate(double distance) const {
    const size_t count = stretches_.size();
    size_t b = static_cast<size_t>(std::max(distance, 0.0) * bucketsPerUnit_);
    if (b >= count) b = count - 1;
    size_t i = buckets_[b];
    const size_t last = buckets_[b + 1];
    while (i < last && stretches_[i + 1].start <= distance)
        ++i;
    const Stretch& s = stretches_[i];
    const double w = std::clamp((distance - s.start) * s.invLength, 0.0, 1.0);
    return {&segments_[s.segment], s.u0 + s.du * (w + s.bend * w * (1.0 - w))};
}

glm::dvec3 TrackCurve::PositionAtDistance(double distance) const {
    const Place place = Locate(WrapDistance(distance));
    return place.segment->Position(place.u);
}

double TrackCurve::LengthBetween(double fromFraction, double toFraction) const {
    RequireFinite(fromFraction, "LengthBetween", "fromFraction");
    RequireFinite(toFraction, "LengthBetween", "toFraction");
    if (!closed_)
        return std::fabs(std::clamp(toFraction, 0.0, 1.0) - std::clamp(fromFraction, 0.0, 1.0)) * length_;
    // 1 stays 1 so that 0 → 1 is the whole loop.
    const auto wrap = [](double f) { return f >= 0.0 && f <= 1.0 ? f : f - std::floor(f); };
    double span = wrap(toFraction) - wrap(fromFraction);
    if (span < 0.0) span += 1.0;
    return span * length_;
}

double TrackCurve::Travel(double fromFraction, double distance) const {
    RequireFinite(fromFraction, "Travel", "fromFraction");
    RequireFinite(distance, "Travel", "distance");
    const double reached = ToDistance(fromFraction) + distance;
    if (closed_) return WrapDistance(reached) / length_;
    if (reached >= length_) return 1.0;
    if (reached <= 0.0) return 0.0;
    return reached / length_;
}

Vec3 TrackCurve::Evaluate(double fraction) const {
    RequireFinite(fraction, "Evaluate", "fraction");
    const Place place = Locate(ToDistance(fraction));
    return Vec3(place.segment->Position(place.u));
}

Vec3 TrackCurve::Direction(double fraction) const {
    RequireFinite(fraction, "Direction", "fraction");
    const double distance = ToDistance(fraction);
    const Place place = Locate(distance);
    const glm::dvec3 tangent = place.segment->Derivative(place.u);
    if (glm::length(tangent) > 1e-12) return Vec3(glm::normalize(tangent));
    // The tangent vanishes where a handle sits on its anchor: take the chord across the point.
    const double h = std::min(1e-3, 0.25 * length_);
    const double behind = closed_ ? distance - h : std::max(distance - h, 0.0);
    const double ahead = closed_ ? distance + h : std::min(distance + h, length_);
    return Vec3(glm::normalize(PositionAtDistance(ahead) - PositionAtDistance(behind)));
}

double TrackCurve::NearestFraction(Vec3 point) const {
    RequireFinite(point.x, "NearestFraction", "point.x");
    RequireFinite(point.y, "NearestFraction", "point.y");
    RequireFinite(point.z, "NearestFraction", "point.z");
    const int count = static_cast<int>(stretches_.size());
    int best = 0;
    float bestSquared = std::numeric_limits<float>::infinity();
    for (int k = 0; k <= count; ++k) {
        const Vec3 offset = knots_[k] - point;
        const float squared = glm::dot(offset, offset);
        if (squared < bestSquared) {
            bestSquared = squared;
            best = k;
        }
    }

    // Refine over the stretches on either side of the nearest knot; on a closed curve they may lie
    // across the seam, which PositionAtDistance wraps.
    const auto knotDistance = [&](int k) {
        if (k < 0) return closed_ ? stretches_[count - 1].start - length_ : 0.0;
        if (k >= count)
            return closed_ && k > count ? length_ + (count > 1 ? stretches_[1].start : length_) : length_;
        return stretches_[k].start;
    };
    const auto squaredAt = [&](double d) {
        const glm::dvec3 offset = PositionAtDistance(d) - glm::dvec3(point);
        return glm::dot(offset, offset);
    };
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = knotDistance(best - 1), b = knotDistance(best + 1);
    double x1 = b - golden * (b - a), x2 = a + golden * (b - a);
    double f1 = squaredAt(x1), f2 = squaredAt(x2);
    for (int i = 0; i < 80 && b - a > 1e-12; ++i) {
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - golden * (b - a);
            f1 = squaredAt(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + golden * (b - a);
            f2 = squaredAt(x2);
        }
    }
    return WrapDistance(0.5 * (a + b)) / length_;
}

}  // namespace platform
