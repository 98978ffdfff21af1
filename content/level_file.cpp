/*
 * Turns a level's JSON text into LevelData, or throws a ContentError at the first thing it
 * refuses, so no half-read level gets out. ParseLevel reads the track first, because its measured
 * length bounds the distances of triggers, streets and trains and enters the town's cost. Each
 * larger section then has a reader that checks its fields and appends to the level, and an
 * optional field left out keeps the default of its data struct. One Budget passes through the
 * readers, so sections that share a cost also share its cap.
 */
#include "content/level_file.h"

#include <cmath>
#include <stdexcept>

namespace content {
namespace {

// Coordinates beyond this are a typing slip, not a town.
constexpr float kWorldLimit = 5000.0f;
constexpr float kMinTrackLength = 50.0f;
constexpr float kMaxTrackLength = 4000.0f;
// Caps on the lists, so no file can ask for more than a level could ever show.
constexpr size_t kMaxAnchors = 400, kMaxTriggers = 64, kMaxCrossings = 64, kMaxPoints = 256,
                 kMaxScenery = 4000, kMaxPaths = 16;
// Free road between a train at either end of its run and the tram's track.
constexpr float kTrainClearance = 8.0f;
constexpr size_t kMaxName = 64;

// What a level costs to build grows with three things, each capped so that the largest level that
// passes builds within a few hundred MB and a second or so:
// - the houses' windowed walls (front and both sides): a window of four vertices on about every
//   7.7 square units;
// - the length of the streets, railways and lanes: sleepers and kerbs along every unit, and the
//   corridors that keep scenery off them, sampled every unit;
// - the length of the props' paths, sampled finely to travel along.
constexpr double kMaxFacadeArea = 2.0e6;
// Streets, lanes and railways draw on this one cap together: twenty streets of 2000 units reach it
// exactly and pass, and a further one is refused.
constexpr double kMaxRoadLength = 40000.0;
constexpr double kMaxPathLength = 40000.0;
// The town lines both sides of the street with two rows of houses about 11 units apart, with 30 and
// 36 units of windowed wall per unit of height, the back row 1.3 times as tall: about 14 square
// units of wall per unit of street and unit of mean height.
constexpr double kTownFacadePerUnit = 14.0;
constexpr float kTownLeadIn = 80.0f;  // the street runs on past an open track's ends

struct Budget {
    double facade = 0.0, roads = 0.0, paths = 0.0;
};

// Rounds up so that a total just over a cap does not read as the cap itself: 40000.2 is shown as
// 40001.
std::string Whole(double value) {
    return std::to_string(static_cast<long long>(std::ceil(value)));
}

// Adds `amount` to `spent`; beyond `cap` the field that went over it is refused.
void Spend(double& spent, double amount, double cap, const JsonField& field, const char* what,
           const char* unit) {
    // The amount is added before the test, so the message's total includes the entry being
    // refused. A total equal to the cap passes.
    spent += amount;
    if (spent > cap)
        field.Fail(std::string(what) + " come to " + Whole(spent) + " " + unit +
                   " with this one; a level's come to at most " + Whole(cap));
}

Vec3 Point(const JsonField& field) {
    const Vec3 v = field.Vec3();
    // The message spells the limit out as digits, so it has to change together with kWorldLimit.
    for (int i = 0; i < 3; ++i)
        if (v[i] < -kWorldLimit || v[i] > kWorldLimit)
            field.Fail("expected coordinates from -5000 to 5000, got " + Shown(field.raw()));
    return v;
}

// The caller checks the object's other fields.
CurveData ReadCurve(const JsonField& field, const char* what) {
    CurveData curve;
    curve.closed = field.BoolOr("closed", false);
    const JsonField anchors = field["anchors"];
    const size_t count = anchors.ArraySize(kMaxAnchors);
    // A closed curve can run from its one anchor back to itself, while an open one needs a second
    // anchor to run to.
    const size_t needed = curve.closed ? 1 : 2;
    if (count < needed)
        anchors.Fail(std::string(curve.closed ? "a closed " : "an open ") + what + " needs at least " +
                     std::to_string(needed) + " anchor" + (needed > 1 ? "s" : "") + ", got " +
                     std::to_string(count));
    for (size_t i = 0; i < count; ++i) {
        const JsonField anchor = anchors.At(i);
        anchor.Object({"position", "handleA", "handleB"});
        // Filled by position, so the order has to match the order of the anchor's members.
        curve.anchors.push_back(
            {Point(anchor["position"]), Point(anchor["handleA"]), Point(anchor["handleB"])});
    }
    return curve;
}

std::shared_ptr<const platform::TrackCurve> BuildCurve(const CurveData& curve, const JsonField& field) {
    try {
        // A curve the constructor rejects with std::invalid_argument becomes a refusal that names
        // the file and the anchors. For that, field must be the object that holds them.
        return std::make_shared<const platform::TrackCurve>(curve.anchors, curve.closed);
    } catch (const std::invalid_argument& error) {
        field["anchors"].Fail(error.what());
    }
}

MonsterData ReadMonster(const JsonField& field) {
    field.Object({"side", "offset", "scale", "color"});
    MonsterData monster;
    if (auto side = field.Find("side")) monster.side = side->Choice({"left", "right"}) == 0 ? -1.0f : 1.0f;
    monster.offset = field.FloatOr("offset", monster.offset, 3.0f, 60.0f);
    monster.scale = field.FloatOr("scale", monster.scale, 0.3f, 5.0f);
    monster.color = field.ColorOr("color", monster.color);
    return monster;
}

// Beyond checking single entries, this holds the list to one Finish and one CameraTrig, with the
// camera's strictly before the finish.
void ReadTriggers(const JsonField& field, float trackLength, LevelData& level) {
    const size_t count = field.ArraySize(kMaxTriggers);
    // Indexes into the list, with -1 for not seen yet. Entries are pushed once each and in order,
    // so the same index finds a trigger in level.triggers and in the file.
    int finish = -1, camera = -1;
    for (size_t i = 0; i < count; ++i) {
        const JsonField entry = field.At(i);
        entry.Object({"tag", "distance", "size", "monster"});
        TriggerData trigger;
        const JsonField tag = entry["tag"];
        // Choice returns a position in this list, which then picks from kTriggerTags, so the two
        // have to keep the same order.
        trigger.tag = kTriggerTags[tag.Choice({"Finish", "CameraTrig", "TUT", "WobboTrig", "MouthAnim"})];
        trigger.distance = entry["distance"].Float(0.0f, trackLength);
        if (auto size = entry.Find("size")) {
            trigger.size = size->Vec3();
            for (int k = 0; k < 3; ++k)
                if (trigger.size[k] < 0.5f || trigger.size[k] > 100.0f)
                    size->Fail("expected sizes from 0.5 to 100, got " + Shown(size->raw()));
        }
        const bool monsterTrigger = trigger.tag == "WobboTrig" || trigger.tag == "MouthAnim";
        if (auto monster = entry.Find("monster")) {
            if (!monsterTrigger)
                monster->Fail("only \"WobboTrig\" and \"MouthAnim\" triggers carry a monster");
            trigger.monster = ReadMonster(*monster);
        } else if (monsterTrigger) {
            entry["monster"];  // refused as missing
        }
        if (trigger.tag == "Finish") {
            if (finish >= 0) tag.Fail("a second \"Finish\" trigger; a level has exactly one");
            finish = static_cast<int>(i);
        }
        if (trigger.tag == "CameraTrig") {
            if (camera >= 0) tag.Fail("a second \"CameraTrig\" trigger; a level has exactly one");
            camera = static_cast<int>(i);
        }
        level.triggers.push_back(std::move(trigger));
    }
    if (finish < 0) field.Fail("no \"Finish\" trigger; a level has exactly one");
    if (camera < 0) field.Fail("no \"CameraTrig\" trigger; a level has one shortly before the finish");
    const float finishAt = level.triggers[static_cast<size_t>(finish)].distance;
    // Equal distances are refused too: with the finish at 300, a camera trigger at 300 fails and
    // one at 299 passes.
    if (level.triggers[static_cast<size_t>(camera)].distance >= finishAt)
        field.At(static_cast<size_t>(camera))["distance"].Fail(
            "the \"CameraTrig\" must come before the \"Finish\" (at " + ShownNumber(finishAt) + "), got " +
            ShownNumber(level.triggers[static_cast<size_t>(camera)].distance));
}

constexpr const char* kRoads = "the streets, railways and lanes";

void ReadStreets(const JsonField& field, float trackLength, LevelData& level, Budget& budget) {
    // The cap is tested on the first pass, before an entry is read, so an overlong list is refused
    // at once.
    for (size_t i = 0; i < field.ArraySize(kMaxCrossings); ++i) {
        const JsonField entry = field.At(i);
        entry.Object({"distance", "angle", "length", "width", "speed", "lanes"});
        StreetData street;
        street.distance = entry["distance"].Float(0.0f, trackLength);
        street.angle = entry.FloatOr("angle", street.angle, 30.0f, 150.0f);
        street.length = entry.FloatOr("length", street.length, 20.0f, 2000.0f);
        street.width = entry.FloatOr("width", street.width, 4.0f, 30.0f);
        street.speed = entry.FloatOr("speed", street.speed, 0.5f, 40.0f);
        street.lanes = entry.IntOr("lanes", street.lanes, 1, 2);
        // Blames the length if the file gives one, otherwise the whole entry, since a default
        // length is charged like a written one.
        Spend(budget.roads, street.length, kMaxRoadLength, entry.Find("length").value_or(entry), kRoads,
              "units");
        level.streets.push_back(street);
    }
}

void ReadLanes(const JsonField& field, LevelData& level, Budget& budget) {
    for (size_t i = 0; i < field.ArraySize(kMaxCrossings); ++i) {
        const JsonField entry = field.At(i);
        entry.Object({"points", "speed"});
        LaneData lane;
        const JsonField points = entry["points"];
        if (points.ArraySize(kMaxPoints) < 2)
            points.Fail("a lane needs at least 2 points, got " + std::to_string(points.ArraySize()));
        float length = 0.0f;
        for (size_t k = 0; k < points.ArraySize(); ++k) {
            lane.points.push_back(Point(points.At(k)));
            // The length is the sum of the straight stretches from each point to the next: points
            // at x = 0, 30 and 70 on one line give 30 + 40 = 70.
            if (k > 0) length += platform::Distance(lane.points[k - 1], lane.points[k]);
        }
        // Points that are close but not equal are caught as well: two points half a unit apart are
        // refused, as their total is not above 1.
        if (!(length > 1.0f)) points.Fail("the lane's points are all in one place");
        Spend(budget.roads, length, kMaxRoadLength, points, kRoads, "units");
        lane.speed = entry["speed"].Float(0.5f, 40.0f);
        level.lanes.push_back(std::move(lane));
    }
}

void ReadTrains(const JsonField& field, float trackLength, LevelData& level, Budget& budget) {
    for (size_t i = 0; i < field.ArraySize(kMaxCrossings); ++i) {
        const JsonField entry = field.At(i);
        entry.Object({"distance", "angle", "length", "speed", "wagons", "startAt", "color"});
        TrainData train;
        train.distance = entry["distance"].Float(0.0f, trackLength);
        train.angle = entry.FloatOr("angle", train.angle, 30.0f, 150.0f);
        // Read before the length is judged, because the number of wagons sets the shortest run
        // allowed.
        train.wagons = entry.IntOr("wagons", train.wagons, 0, 6);
        train.length = entry.FloatOr("length", train.length, 40.0f, 2000.0f);
        // Doubled because the whole train and its clearance need room on each side of the track.
        // With no wagons the run has to be at least twice kWagonLength plus 16.
        const float needed = 2.0f * (TrainLength(train.wagons) + kTrainClearance);
        // If the file leaves the length out and the default is too short, the lookup here refuses
        // it as missing, so the file has to give one.
        if (train.length < needed)
            entry["length"].Fail("a train of " + std::to_string(train.wagons + 1) +
                                 " vehicles needs a run of at least " + ShownNumber(needed) +
                                 " to clear the track, got " + ShownNumber(train.length));
        train.speed = entry.FloatOr("speed", train.speed, 1.0f, 80.0f);
        train.startAt = entry.FloatOr("startAt", train.startAt, 0.0f, 0.8f);
        train.color = entry.ColorOr("color", train.color);
        // The railway runs on past the run's ends as far as the train's tail reaches.
        Spend(budget.roads, train.length + TrainLength(train.wagons) + 10.0f, kMaxRoadLength,
              entry.Find("length").value_or(entry), kRoads, "units");
        level.trains.push_back(train);
    }
}

constexpr const char* kWalls = "the houses' windowed walls";

// The front and both sides carry windows; the back, never seen, does not.
double FacadeArea(Vec3 size) {
    // A house 10 wide, 20 high and 8 deep counts (10 + 16) * 20 = 520 square units.
    return (static_cast<double>(size.x) + 2.0 * size.z) * size.y;
}

// The sections are all optional. The town is charged before the buildings, so the refusal may name
// a building although the town took most of the budget.
void ReadScenery(const JsonField& field, float trackLength, SceneryData& scenery, Budget& budget) {
    field.Object({"ground", "town", "buildings", "trees", "windmills"});
    if (auto ground = field.Find("ground")) {
        ground->Object({"size", "color"});
        scenery.ground.size = ground->FloatOr("size", scenery.ground.size, 100.0f, 10000.0f);
        scenery.ground.color = ground->ColorOr("color", scenery.ground.color);
    }
    if (auto town = field.Find("town")) {
        town->Object({"seed", "street", "heights", "trees"});
        // An empty town object still yields a town with default values; leaving the key out leaves
        // scenery.town untouched.
        TownData data;
        if (auto seed = town->Find("seed")) data.seed = seed->Seed();
        data.street = town->FloatOr("street", data.street, 8.0f, 60.0f);
        if (auto heights = town->Find("heights")) data.heights = heights->Range(3.0f, 80.0f);
        data.trees = town->BoolOr("trees", data.trees);
        // Heights from 10 to 20 have a mean of 15, so a track of 1000 units costs 14 * 15 * 1080 =
        // 226800 of the 2000000 allowed. The lead-in is added whether or not the track is closed.
        const double meanHeight = 0.5 * (static_cast<double>(data.heights.x) + data.heights.y);
        Spend(budget.facade, kTownFacadePerUnit * meanHeight * (trackLength + kTownLeadIn), kMaxFacadeArea,
              town->Find("heights").value_or(*town), kWalls, "square units");
        scenery.town = data;
    }
    if (auto buildings = field.Find("buildings")) {
        for (size_t i = 0; i < buildings->ArraySize(kMaxScenery); ++i) {
            const JsonField entry = buildings->At(i);
            entry.Object({"position", "size", "yaw", "color", "roof"});
            BuildingData building;
            building.position = Point(entry["position"]);
            if (auto size = entry.Find("size")) {
                building.size = size->Vec3();
                for (int k = 0; k < 3; ++k)
                    if (building.size[k] < 1.0f || building.size[k] > 200.0f)
                        size->Fail("expected sizes from 1 to 200, got " + Shown(size->raw()));
            }
            building.yaw = entry.FloatOr("yaw", building.yaw, -360.0f, 360.0f);
            building.color = entry.ColorOr("color", building.color);
            if (auto roof = entry.Find("roof")) building.gable = roof->Choice({"flat", "gable"}) == 1;
            // A house of 200 by 200 by 200 costs 120000, so without a town sixteen fit under the
            // cap, at 1920000, and the seventeenth is refused.
            Spend(budget.facade, FacadeArea(building.size), kMaxFacadeArea,
                  entry.Find("size").value_or(entry), kWalls, "square units");
            scenery.buildings.push_back(building);
        }
    }
    if (auto trees = field.Find("trees")) {
        for (size_t i = 0; i < trees->ArraySize(kMaxScenery); ++i) {
            const JsonField entry = trees->At(i);
            entry.Object({"position", "height"});
            TreeData tree;
            tree.position = Point(entry["position"]);
            tree.height = entry.FloatOr("height", tree.height, 2.0f, 30.0f);
            scenery.trees.push_back(tree);
        }
    }
    if (auto windmills = field.Find("windmills")) {
        // Windmills use the cap of the triggers, so raising kMaxTriggers allows more of them too.
        for (size_t i = 0; i < windmills->ArraySize(kMaxTriggers); ++i) {
            const JsonField entry = windmills->At(i);
            entry.Object({"position", "yaw", "height", "min", "max"});
            WindmillData mill;
            mill.position = Point(entry["position"]);
            mill.yaw = entry.FloatOr("yaw", mill.yaw, -360.0f, 360.0f);
            mill.height = entry.FloatOr("height", mill.height, 6.0f, 40.0f);
            mill.min = entry.FloatOr("min", mill.min, 0.0f, 720.0f);
            mill.max = entry.FloatOr("max", mill.max, 0.0f, 720.0f);
            // Equal values pass. If the file gives max, that is the field blamed; the second test
            // is for a min that exceeds the default max.
            if (mill.max < mill.min && entry.Has("max"))
                entry["max"].Fail("expected at least \"min\" (" + ShownNumber(mill.min) + "), got " +
                                  ShownNumber(mill.max));
            if (mill.max < mill.min)
                entry["min"].Fail("expected at most \"max\" (" + ShownNumber(mill.max) + "), got " +
                                  ShownNumber(mill.min));
            scenery.windmills.push_back(mill);
        }
    }
}

void ReadPaths(const JsonField& field, LevelData& level, Budget& budget) {
    for (size_t i = 0; i < field.ArraySize(kMaxPaths); ++i) {
        const JsonField entry = field.At(i);
        // ReadCurve leaves the check for unknown keys to its caller, so its closed and anchors are
        // listed here beside the followers.
        entry.Object({"closed", "anchors", "followers"});
        PathData path;
        path.curve = ReadCurve(entry, "path");
        // Refuses a path of no length, which a follower cannot wrap round.
        const auto curve = BuildCurve(path.curve, entry);
        // The built curve serves for this measuring and is then dropped; the level keeps the
        // anchors.
        Spend(budget.paths, curve->Length(), kMaxPathLength, entry["anchors"], "the paths", "units");
        const JsonField followers = entry["followers"];
        for (size_t k = 0; k < followers.ArraySize(kMaxPaths); ++k) {
            const JsonField one = followers.At(k);
            one.Object({"kind", "speed", "units", "color"});
            FollowerData follower;
            // The position is cast straight to PropKind, so the list has to follow the enum's
            // order.
            follower.kind = static_cast<PropKind>(one["kind"].Choice({"balloon", "plane", "bird"}));
            follower.units = one.BoolOr("units", follower.units);
            // units is read first because it chooses the range: a speed of 5 passes with units
            // true and is refused with units false. Negative speeds are allowed in both.
            follower.speed =
                follower.units ? one["speed"].Float(-100.0f, 100.0f) : one["speed"].Float(-1.0f, 1.0f);
            follower.color = one.ColorOr("color", follower.color);
            path.followers.push_back(follower);
        }
        level.paths.push_back(std::move(path));
    }
}

}  // namespace

// Counts one vehicle besides the wagons, of the same length, so 0 wagons give one kWagonLength and
// 3 give four.
float TrainLength(int wagons) {
    return kWagonLength * static_cast<float>(wagons + 1);
}

LevelData ParseLevel(const std::string& text, const std::string& fileName) {
    const JsonDocument document(text, fileName);
    // root and the fields taken from it point into document, which therefore has to stay in scope
    // until the level is read.
    const JsonField root = document.Root();
    // Refuses a misspelt section by name; otherwise it would pass for an optional one left out.
    root.Object(
        {"name", "theme", "track", "triggers", "streets", "lanes", "traffic", "trains", "scenery", "paths"});

    LevelData level;
    level.file = fileName;
    if (auto name = root.Find("name")) level.name = name->String(kMaxName);
    level.theme = root.IntOr("theme", level.theme, 0, kThemeCount - 1);

    const JsonField track = root["track"];
    track.Object({"closed", "anchors"});
    level.track = ReadCurve(track, "track");
    level.trackCurve = BuildCurve(level.track, track);
    const float length = static_cast<float>(level.trackCurve->Length());
    if (length < kMinTrackLength || length > kMaxTrackLength)
        track["anchors"].Fail("the track is " + ShownNumber(length) + " units long; a level's is from " +
                              ShownNumber(kMinTrackLength) + " to " + ShownNumber(kMaxTrackLength));

    Budget budget;
    // Unlike the sections below, the triggers must be present, since a level needs its finish.
    ReadTriggers(root["triggers"], length, level);
    // Streets, lanes and trains are charged in this order, and the entry that takes the shared
    // total over the cap is the one named, even if an earlier section used most of it.
    if (auto streets = root.Find("streets")) ReadStreets(*streets, length, level, budget);
    if (auto lanes = root.Find("lanes")) ReadLanes(*lanes, level, budget);
    if (auto traffic = root.Find("traffic")) {
        traffic->Object({"seed", "minGap"});
        if (auto seed = traffic->Find("seed")) level.traffic.seed = seed->Seed();
        level.traffic.minGap = traffic->FloatOr("minGap", level.traffic.minGap, 0.5f, 50.0f);
    }
    if (auto trains = root.Find("trains")) ReadTrains(*trains, length, level, budget);
    if (auto scenery = root.Find("scenery")) ReadScenery(*scenery, length, level.scenery, budget);
    if (auto paths = root.Find("paths")) ReadPaths(*paths, level, budget);
    return level;
}

// The path doubles as the file name, so what ParseLevel refuses is reported under the path that
// was read.
LevelData LoadLevel(const std::string& path) {
    return ParseLevel(ReadContentFile(path), path);
}

}  // namespace content
