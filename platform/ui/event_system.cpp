/*
 * Follows each touch from press to release and delivers its events to one handler, chosen when the
 * touch goes down. EarlyUpdate matches touches to pointers_ by finger id, calls Press, Drag or
 * Release for them, releases pointers whose touch is gone, and updates hover last. Hit-testing
 * takes two steps: RaycastTop finds the top-most graphic's object, then HandlerAbove climbs from
 * it to a handler. Handlers are held as Refs and looked up again before use, since the callbacks,
 * run through SafeCall, may disable or destroy objects.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/ui/ui_tree.h"

namespace platform {

namespace {

// The first match in component order wins when an object carries several handlers.
Component* OwnHandler(const GameObject& object) {
    for (const auto& c : object.components())
        if (c->Cell()->alive && c->isActiveAndEnabled() && ui_tree::CastTo<PointerHandler>(c.get()))
            return c.get();
    return nullptr;
}

// The nearest pointer handler at or above `object`, up to the root of its canvas.
Component* HandlerAbove(GameObject& object) {
    // The canvas's own object is tested before the climb stops, so a handler placed on the root
    // canvas still takes presses. Without a root canvas the climb goes on to the top of the
    // hierarchy.
    const Canvas* root = RootCanvasOf(object);
    for (Transform* t = &object.transform(); t; t = t->parent()) {
        if (Component* handler = OwnHandler(t->gameObject())) return handler;
        if (root && &root->gameObject() == &t->gameObject()) break;
    }
    return nullptr;
}

// A null handler gives false: a plain image with no handler above it blocks the open screen.
bool StandsForOpenScreen(const Component* handler) {
    const auto* pointer = dynamic_cast<const PointerHandler*>(handler);
    return pointer && pointer->IsOpenScreen();
}

Ref<Component> RefTo(Component* c) {
    return c ? Ref<Component>(c->Cell(), c) : Ref<Component>();
}

}  // namespace

EventSystem::EventSystem(World& world) : world_(world), input_(world.System<Input>()) {
    // Starting room to avoid early reallocations, not limits.
    pointers_.reserve(10);
    canvases_.reserve(8);
    controls_.reserve(64);
}

Vec2 EventSystem::screenSize() const {
    return input_.screenSize();
}

// ---------------------------------------------------------------------------------------------------
// Registration

void EventSystem::Register(Canvas& canvas) {
    // Registering twice keeps one entry, so a canvas is not walked twice in a hit test.
    Ref<Canvas> ref = canvas.Self();
    if (std::find(canvases_.begin(), canvases_.end(), ref) == canvases_.end()) canvases_.push_back(ref);
}

void EventSystem::Unregister(Canvas& canvas) {
    // Entries whose canvas has been destroyed are dropped in the same pass.
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &canvas; });
}

void EventSystem::Register(Selectable& control) {
    Ref<Selectable> ref = control.Self();
    if (std::find(controls_.begin(), controls_.end(), ref) == controls_.end()) controls_.push_back(ref);
}

void EventSystem::Unregister(Selectable& control) {
    std::erase_if(controls_, [&](const Ref<Selectable>& r) { return !r || r.get() == &control; });
}

// Insertion sort: a handful of canvases, already in order nearly always, and no allocation.
void EventSystem::SortCanvases() const {
    const auto before = [](const Ref<Canvas>& a, const Ref<Canvas>& b) {
        const Canvas* x = a.get();
        const Canvas* y = b.get();
        // Dead entries sort to the front, which keeps the ordering consistent while they wait to
        // be erased. Among live canvases the older one comes first on equal sortOrder, so the
        // newer is drawn later and wins the hit test.
        if (!x || !y) return x == nullptr && y != nullptr;
        if (x->sortOrder != y->sortOrder) return x->sortOrder < y->sortOrder;
        return x->creationSerial() < y->creationSerial();
    };
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && before(canvases_[j], canvases_[j - 1]); --j)
            std::swap(canvases_[j], canvases_[j - 1]);
}

// ---------------------------------------------------------------------------------------------------
// Hit-testing

Ref<GameObject> EventSystem::RaycastTop(Vec2 position) const {
    const Vec2 screen = screenSize();
    // Without a real screen size nothing can be hit; the negated form also rejects NaN.
    if (!(screen.x > 0.0f && screen.y > 0.0f)) return {};
    GameObject* top = nullptr;
    // Walk everything in draw order; the last graphic that holds the point is the one on top.
    auto visit = [&](GameObject& object, const UiFrame& frame) {
        ui_tree::ForEachGraphic(object, frame, [&](Graphic& graphic, const UiFrame& f) {
            if (graphic.raycastTarget && f.ScreenRect().Contains(position)) top = &object;
        });
    };
    ForEachRootCanvas([&](Canvas& canvas) { ui_tree::VisitCanvas(canvas, screen, visit); });
    return top ? top->AsRef() : Ref<GameObject>();
}

// Only the top-most graphic counts. If nothing at or above it handles the pointer, the result is
// empty, even when a control lies underneath.
Ref<Component> EventSystem::HandlerAt(Vec2 position) const {
    Ref<GameObject> top = RaycastTop(position);
    return top ? RefTo(HandlerAbove(*top)) : Ref<Component>();
}

bool EventSystem::IsPointerOverUI() const {
    return bool(RaycastTop(input_.mousePosition()));
}

bool EventSystem::IsPointerOverUI(int fingerId) const {
    for (int i = 0; i < input_.touchCount(); ++i) {
        // Touches are searched by finger id, since an index into the touch list need not equal the
        // id.
        const Touch touch = input_.GetTouch(i);
        if (touch.fingerId == fingerId) return bool(RaycastTop(touch.position));
    }
    return false;
}

bool EventSystem::IsOpenScreen(Vec2 position) const {
    Ref<GameObject> top = RaycastTop(position);
    return !top || StandsForOpenScreen(HandlerAbove(*top));
}

bool EventSystem::AnyTouchOnOpenScreen() const {
    return touchOnOpenScreen_;
}

// ---------------------------------------------------------------------------------------------------
// The frame

PointerEventData EventSystem::EventFor(const Pointer& pointer, Vec2 position) const {
    // The delta is measured from pointer.last, so an event must be built before last is updated:
    // from (10, 10) to (14, 9) gives (4, -1). A press starts with last at its own position and
    // reports no movement.
    return {pointer.id, position, pointer.pressPosition, position - pointer.last, screenSize()};
}

void EventSystem::EarlyUpdate() {
    // Each pointer must be marked again by its touch below; those still unmarked after the loop
    // have lost their touch and are released.
    for (auto& pointer : pointers_)
        pointer.seen = false;
    touchOnOpenScreen_ = false;
    int count = input_.touchCount();
    if (!input_.multiTouchEnabled) count = std::min(count, 1);
    for (int i = 0; i < count; ++i) {
        const Touch touch = input_.GetTouch(i);
        auto it = std::find_if(pointers_.begin(), pointers_.end(),
                               [&](const Pointer& p) { return p.id == touch.fingerId; });
        if (touch.phase == TouchPhase::Began) {
            // A finger id that begins again while still held ends its old press without a click,
            // so pointers_ never holds the same id twice.
            if (it != pointers_.end()) Release(size_t(it - pointers_.begin()), touch.position, false);
            Press(touch.fingerId, touch.position);
            touchOnOpenScreen_ = touchOnOpenScreen_ || pointers_.back().open;
            continue;
        }
        // A touch that went down before the UI was watching never pressed anything.
        if (it == pointers_.end()) continue;
        const size_t index = size_t(it - pointers_.begin());
        pointers_[index].seen = true;
        // An ending touch still counts this frame, as the touch itself does.
        touchOnOpenScreen_ = touchOnOpenScreen_ || pointers_[index].open;
        // The move is delivered before the release, so a slider gets the finger's final position
        // even when it moved and lifted in the same frame.
        if (touch.position != pointers_[index].last) Drag(pointers_[index], touch.position);
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)
            Release(index, touch.position, touch.phase == TouchPhase::Ended);
    }
    // Touches that vanished without ending (multi-touch switched off, focus lost) click nothing.
    for (size_t i = pointers_.size(); i-- > 0;)
        if (!pointers_[i].seen) Release(i, pointers_[i].last, false);
    // Hover comes after the touches because their handlers may have shown, hidden or destroyed
    // controls.
    UpdateHover();
}

void EventSystem::SceneUnloaded() {
    // The entries stay, so a finger still down goes on being matched. With an empty handler, Drag
    // and Release deliver nothing for it.
    for (auto& pointer : pointers_) {
        pointer.handler.Reset();
        pointer.open = false;
    }
}

void EventSystem::Press(int id, Vec2 position) {
    Ref<GameObject> top = RaycastTop(position);
    Ref<Component> handler = top ? RefTo(HandlerAbove(*top)) : Ref<Component>();
    auto* control = dynamic_cast<Selectable*>(handler.get());
    // Selection is settled before OnPointerDown runs, so the handler already sees the new
    // selection. A press that hits nothing, or a handler that is not an interactable control,
    // clears it.
    selected_ = control && control->IsInteractable() ? control->gameObject().AsRef() : Ref<GameObject>();
    // The pointer is stored before the handler is called: the event is built from it, and
    // EarlyUpdate reads its open flag after Press returns.
    pointers_.push_back({id, handler, position, position, true, !top || StandsForOpenScreen(handler.get())});
    if (Component* c = handler.get()) {
        const PointerEventData event = EventFor(pointers_.back(), position);
        world_.SafeCall(*c, "OnPointerDown", [&] { dynamic_cast<PointerHandler*>(c)->OnPointerDown(event); });
    }
}

void EventSystem::Drag(Pointer& pointer, Vec2 position) {
    const PointerEventData event = EventFor(pointer, position);
    // Updated even when the handler is gone or disabled, so that if it is enabled again its next
    // delta covers one move and not the whole gap.
    pointer.last = position;
    Component* c = pointer.handler.get();
    if (c && c->isActiveAndEnabled())
        world_.SafeCall(*c, "OnDrag", [&] { dynamic_cast<PointerHandler*>(c)->OnDrag(event); });
}

void EventSystem::Release(size_t index, Vec2 position, bool click) {
    // Copied and erased before any callback, so the press is already over when handlers run. The
    // copy keeps the handler and press position. Erasing shifts later entries down, which is why
    // the sweep in EarlyUpdate runs from the back.
    const Pointer pointer = pointers_[index];
    pointers_.erase(pointers_.begin() + std::ptrdiff_t(index));
    Component* c = pointer.handler.get();
    if (!c) return;
    const PointerEventData event = EventFor(pointer, position);
    if (c->isActiveAndEnabled())
        world_.SafeCall(*c, "OnPointerUp", [&] { dynamic_cast<PointerHandler*>(c)->OnPointerUp(event); });
    if (!click) return;
    // Looked up again after the release handler ran: it may have hidden or destroyed the control.
    c = pointer.handler.get();
    // The handler under the release point must be the one that took the press. A finger that
    // slides off a button and lifts gets OnPointerUp alone; one that slides off and returns before
    // lifting still clicks.
    if (c && c->isActiveAndEnabled() && HandlerAt(position).get() == c)
        world_.SafeCall(*c, "OnPointerClick",
                        [&] { dynamic_cast<PointerHandler*>(c)->OnPointerClick(event); });
}

void EventSystem::UpdateHover() {
    const Vec2 mouse = input_.mousePosition();
    // Until the pointer has moved or pressed, its position is a default rather than a place.
    if (mouse != lastMouse_ || input_.touchCount() > 0) mouseKnown_ = true;
    lastMouse_ = mouse;
    // Hover is the controls' alone: the whole UI is hit-tested only while a control is hovered or the
    // pointer is on one's graphics (a finger held on the open screen costs a look at a few controls).
    Ref<Selectable> now;
    // A hovered control always gets the full test, since another graphic may have covered it
    // without the mouse moving. If no control is found, now stays empty and the old one is told to
    // exit.
    if (mouseKnown_ && (hovered_ || NearControl(mouse)))
        if (Ref<Component> handler = HandlerAt(mouse))
            if (auto* control = ui_tree::CastTo<Selectable>(handler.get()))
                now = Ref<Selectable>(handler.Cell(), control);
    if (now == hovered_) return;
    if (Selectable* old = hovered_.get())
        world_.SafeCall(*old, "OnPointerExit", [old] { old->OnPointerExit(); });
    // Stored before OnPointerEnter, and now is read again afterwards, because the exit handler may
    // have destroyed the control about to be entered.
    hovered_ = now;
    if (Selectable* c = now.get()) world_.SafeCall(*c, "OnPointerEnter", [c] { c->OnPointerEnter(); });
}

// A cheap first test that ignores whatever covers the control. A true result therefore means only
// that the full hit test is worth running; HandlerAt still decides.
bool EventSystem::NearControl(Vec2 position) const {
    const Vec2 screen = screenSize();
    bool near = false;
    // The same frames as the walk from the canvas gives, so an edge counts alike in both.
    auto visit = [&](GameObject& object, const UiFrame& frame) {
        ui_tree::ForEachGraphic(object, frame, [&](Graphic& graphic, const UiFrame& f) {
            if (graphic.raycastTarget && f.ScreenRect().Contains(position)) near = true;
        });
    };
    for (const auto& ref : controls_) {
        const Selectable* control = ref.get();
        if (!control || !control->isActiveAndEnabled()) continue;
        GameObject& object = control->gameObject();
        // The walk starts at the control with its own computed frame and includes the graphics
        // below it, such as a slider's handle.
        ui_tree::VisitObject(object, FrameOf(object, screen), true, visit);
        if (near) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------

bool ClickControl(World& world, std::string_view objectName) {
    Ref<GameObject> object = world.Find(objectName);
    if (!object) return false;
    Component* control = OwnHandler(*object);
    // All checks come before the first input call, so a refusal leaves Input untouched. A held
    // button is refused because this click would mix with the press in progress.
    Input& input = world.System<Input>();
    EventSystem& events = world.System<EventSystem>();
    if (!control || input.GetMouseButton(0)) return false;
    const Vec2 screen = input.screenSize();
    const Vec2 centre = FrameOf(*object, screen).ScreenRect().center();
    if (!(centre.x >= 0.0f && centre.y >= 0.0f && centre.x <= screen.x && centre.y <= screen.y)) return false;
    // Asks what a real press at this point would reach. This also refuses a control whose graphics
    // do not catch the pointer at its centre.
    if (events.HandlerAt(centre).get() != control) return false;
    // The press goes through Input rather than straight to the handler, so EarlyUpdate treats it
    // like a touch, with selection, OnPointerDown and OnPointerUp around the click.
    input.PointerDown(centre);
    input.PointerUp(centre);
    return true;
}

}  // namespace platform
