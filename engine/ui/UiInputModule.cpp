#include "engine/ui/UiInputModule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/OnScreenStick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {
constexpr std::size_t kPointerRoom = 8;   // pointers held at once without the heap
}  // namespace

namespace {

glm::vec2 unitOf(UiInputModule::MoveDirection d) {
    switch (d) {
        case UiInputModule::MoveDirection::Left: return {-1.0f, 0.0f};
        case UiInputModule::MoveDirection::Right: return {1.0f, 0.0f};
        case UiInputModule::MoveDirection::Up: return {0.0f, 1.0f};
        case UiInputModule::MoveDirection::Down: return {0.0f, -1.0f};
    }
    // Reached only by a value outside the enum. A zero direction puts no control ahead, so
    // findSelectable returns null for it.
    return {0.0f, 0.0f};
}

/// Navigation may move the selection onto it.
bool reachable(const Selectable& s) {
    return s.isActiveAndEnabled() && s.interactable && s.navigation != Selectable::Navigation::None &&
           s.getComponent<RectTransform>() != nullptr;
}

glm::vec2 centreOf(const Selectable& s) {
    const RectTransform* rt = s.getComponent<RectTransform>();
    return rt ? rt->canvasRect().center() : glm::vec2(0.0f);
}

/// The sorting order of the canvas a control is laid out on; 0 without one.
int layerOf(const Selectable& s) {
    const RectTransform* rt = s.getComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->canvas() : nullptr;
    return canvas ? canvas->sortingOrder : 0;
}

/// The highest layer holding a control navigation may reach: a screen drawn over others (an overlay over
/// the menu) owns the pad, so the steps never wander to the controls it covers.
int topLayer() {
    // Lets the first reachable control set the layer even when its sorting order is negative. With
    // nothing reachable the result is 0.
    bool any = false;
    int top = 0;
    for (Selectable* s : Selectable::allActive()) {
        if (!reachable(*s)) continue;
        const int layer = layerOf(*s);
        if (!any || layer > top) top = layer;
        any = true;
    }
    return top;
}

// Accepts null, since dynamic_cast of a null pointer gives null, so callers can pass the current
// selection unchecked.
InputField* editing(Selectable* s) {
    auto* field = dynamic_cast<InputField*>(s);
    return field && field->isFocused() ? field : nullptr;
}

// Walks depth first, parents before children. The resulting order decides which stick pointerDown
// offers a press to first.
void collectSticks(GameObject& o, std::vector<OnScreenStick*>& out) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        if (auto* stick = dynamic_cast<OnScreenStick*>(c.get()); stick && stick->isActiveAndEnabled()) out.push_back(stick);
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) collectSticks(o.transform().child(i)->gameObject(), out);
}

}  // namespace

UiInputModule* UiInputModule::current() {
    EventSystem* es = EventSystem::current();
    return es ? es->getComponent<UiInputModule>() : nullptr;
}

EventSystem* UiInputModule::ownSystem() const {
    EventSystem* es = getComponent<EventSystem>();
    // Null unless the EventSystem on this object is the current one, which keeps the modules of
    // other systems idle.
    return es != nullptr && es == EventSystem::current() ? es : nullptr;
}

Selectable* UiInputModule::findSelectable(const Selectable& from, glm::vec2 direction) {
    const glm::vec2 origin = centreOf(from);
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    const int layer = topLayer();
    for (Selectable* s : Selectable::allActive()) {
        if (s == &from || !reachable(*s) || layerOf(*s) != layer) continue;
        const glm::vec2 offset = centreOf(*s) - origin;
        const float ahead = glm::dot(direction, offset);
        // The negated test also skips a NaN. A control with the same centre as the origin gives 0
        // here and is dropped, so the division below never gets a zero offset from it.
        if (!(ahead > 0.0f)) continue;
        // Stepping right, an offset of (100, 0) scores 100 / 10000 = 0.01 and (60, 60) scores 60 /
        // 7200 = 0.0083, so the control straight ahead wins although it is farther away.
        const float score = ahead / glm::dot(offset, offset);
        // On equal scores the earlier entry of allActive stays.
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

// Works on the EventSystem of this object without asking whether it is the current one; update has
// checked that before it calls.
bool UiInputModule::move(MoveDirection direction) {
    EventSystem* es = getComponent<EventSystem>();
    if (es == nullptr) return false;
    Selectable* from = es->currentSelectable();
    if (from == nullptr || !from->isActiveAndEnabled()) {
        // Lost selection (its panel was hidden, say): a pad user needs somewhere to start from.
        Selectable* first = es->firstSelected ? es->firstSelected->getComponent<Selectable>() : nullptr;
        const int layer = topLayer();
        // A firstSelected on a covered canvas is refused, because findSelectable would not step to
        // it either.
        if (first == nullptr || !reachable(*first) || layerOf(*first) != layer) {
            first = nullptr;
            for (Selectable* s : Selectable::allActive()) {
                if (reachable(*s) && layerOf(*s) == layer) { first = s; break; }
            }
        }
        if (first == nullptr) return false;
        // The step is used up by placing the selection, so the direction plays no part here.
        es->setSelected(&first->gameObject());
        return true;
    }
    Selectable* to = findSelectable(*from, unitOf(direction));
    if (to == nullptr) return false;
    es->setSelected(&to->gameObject());
    return true;
}

bool UiInputModule::submit() {
    EventSystem* es = getComponent<EventSystem>();
    Selectable* s = es ? es->currentSelectable() : nullptr;
    if (s == nullptr || !s->isActiveAndEnabled()) return false;
    // A control outside navigation holds the selection as a mark only (a HUD selects its first weapon
    // button so): the pad's first button is then the game's fire control, never a click on it.
    if (s->navigation == Selectable::Navigation::None) return false;
    if (auto* button = dynamic_cast<Button*>(s)) return button->click();
    if (auto* field = dynamic_cast<InputField*>(s)) {
        field->activate();
        // Read back from the field after activate, so the result tells whether the edit really
        // began.
        return field->isFocused();
    }
    return false;
}

void UiInputModule::update() {
    EventSystem* es = ownSystem();
    if (es == nullptr) {
        // Results queued before another system took over are dropped, so they cannot run late if
        // this one becomes current again.
        pendingClicks_.clear();
        return;
    }
    // Runs before the keys are read, so a field focused by a click already owns the keyboard in
    // this frame.
    runPendingClicks();
    if (!isActiveAndEnabled()) return;   // a click switched the module's own object off
    Input& input = Input::get();

    if (InputField* field = editing(es->currentSelectable())) {
        // The return below keeps this same Enter from reaching submit, which would activate the
        // field again.
        if (input.getKeyDown(Key::Return)) field->deactivate();
        // Forgets the last push, so a stick still held when the edit ends counts as a new step.
        axisDirection_ = -1;
        return;
    }

    bool moved = false;
    struct Arrow { int key; MoveDirection dir; };
    static constexpr Arrow arrows[] = {{Key::LeftArrow, MoveDirection::Left}, {Key::RightArrow, MoveDirection::Right},
                                       {Key::UpArrow, MoveDirection::Up}, {Key::DownArrow, MoveDirection::Down}};
    for (const Arrow& a : arrows) {
        if (input.getKeyDown(a.key)) {
            move(a.dir);
            // Set even when move found no target, so the axes get no second try in the same frame.
            moved = true;
            break;
        }
    }

    int pushed = -1;
    if (Device::DoesNotHaveTouch()) {
        const float h = input.getAxis("Horizontal"), v = input.getAxis("Vertical");
        // With a threshold of 0 a resting stick would pass the test below (0 >= 0) and push right;
        // the clamp's lower end prevents that.
        const float t = std::clamp(moveThreshold, 1e-3f, 1.0f);
        // A perfect diagonal counts as horizontal: h = -0.6 and v = 0.6 push left.
        if (std::abs(h) >= std::abs(v) && std::abs(h) >= t) {
            pushed = static_cast<int>(h < 0.0f ? MoveDirection::Left : MoveDirection::Right);
        } else if (std::abs(v) > std::abs(h) && std::abs(v) >= t) {
            pushed = static_cast<int>(v < 0.0f ? MoveDirection::Down : MoveDirection::Up);
        }
    }
    if (pushed != axisDirection_ && pushed >= 0 && !moved) move(static_cast<MoveDirection>(pushed));
    // Stored even when an arrow key took the step, so a keyboard that also feeds the axes does not
    // step again next frame. Going straight from right to up still counts as a new push.
    axisDirection_ = pushed;

    // Comes after the steps, so it acts on the control selected in this frame.
    if (input.getKeyDown(Key::JoystickButton0) || input.getKeyDown(Key::Return)) submit();
}

bool UiInputModule::live(const Selectable* s) {
    const auto& all = Selectable::allActive();
    // Compares addresses without reading through s, so the pointer need not be valid. A hidden or
    // disabled control is absent from the list and counts as gone.
    return s != nullptr && std::find(all.begin(), all.end(), s) != all.end();
}

// Considers each live control with a RectTransform, whether interactable or not and whatever its
// navigation, so pointers reach controls that the pad cannot.
Selectable* UiInputModule::controlAt(glm::vec2 canvasPos) {
    Selectable* best = nullptr;
    int bestOrder = 0;
    for (Selectable* s : Selectable::allActive()) {
        const RectTransform* rt = s->getComponent<RectTransform>();
        if (rt == nullptr || !rt->canvasRect().contains(canvasPos)) continue;
        const Canvas* canvas = rt->canvas();
        const int order = canvas ? canvas->sortingOrder : 0;
        // Later entries win ties: what went live later is drawn over what was there before.
        if (best == nullptr || order >= bestOrder) {
            best = s;
            bestOrder = order;
        }
    }
    return best;
}

// Walks the scenes anew on each call, so the pointers are meant for use right away, not for
// keeping. Without an engine the list is empty.
std::vector<OnScreenStick*> UiInputModule::liveSticks() {
    std::vector<OnScreenStick*> out;
    if (Engine* e = Engine::currentOrNull()) {
        e->scenes().forEachScene([&](Scene& scene) {
            for (std::size_t i = 0; i < scene.rootCount(); ++i) collectSticks(*scene.root(i), out);
        });
    }
    return out;
}

// The result points into holds_, so adding or erasing a hold makes it invalid.
UiInputModule::Hold* UiInputModule::holdOf(int pointerId) {
    for (Hold& h : holds_) if (h.pointer == pointerId) return &h;
    return nullptr;
}

// Ends the press or drag but leaves the entry in holds_; callers erase it afterwards. It queues
// nothing, so a hold ended by a repeated down or by onDisable gives no click.
void UiInputModule::release(Hold& h) {
    if (h.control && live(h.control)) h.control->setPressed(false);
    if (h.stick) {
        const auto sticks = liveSticks();
        if (std::find(sticks.begin(), sticks.end(), h.stick) != sticks.end()) h.stick->pointerUp();
    }
    h.control = nullptr;
    h.stick = nullptr;
}

void UiInputModule::pointerDown(int pointerId, glm::vec2 canvasPos) {
    // Every pointer the module is handed is part of the frame's input (a recording keeps it).
    Input::get().notePointer(PointerPhase::Down, pointerId, canvasPos.x, canvasPos.y);
    EventSystem* es = ownSystem();
    if (es == nullptr) return;
    if (Hold* old = holdOf(pointerId)) {
        // A down without its up (a lost event): the old hold ends without a click.
        release(*old);
        std::erase_if(holds_, [&](const Hold& h) { return h.pointer == pointerId; });
    }
    Hold hold;
    hold.pointer = pointerId;
    if (Selectable* s = controlAt(canvasPos)) {
        // A control that cannot be used still covers what lies under it.
        if (!s->interactable) return;
        s->setPressed(true);
        if (s->navigation != Selectable::Navigation::None) es->setSelected(&s->gameObject());
        if (dynamic_cast<Button*>(s)) pendingClicks_.emplace_back(s, Pending::Press);
        hold.control = s;
        holds_.push_back(hold);
        return;
    }
    for (OnScreenStick* stick : liveSticks()) {
        if (stick->isHeld()) continue;
        if (stick->pointerDown(canvasPos)) {
            hold.stick = stick;
            holds_.push_back(hold);
            return;
        }
    }
}

void UiInputModule::pointerMove(int pointerId, glm::vec2 canvasPos) {
    Input::get().notePointer(PointerPhase::Move, pointerId, canvasPos.x, canvasPos.y);
    Hold* h = holdOf(pointerId);
    if (h == nullptr || h->stick == nullptr) return;
    const auto sticks = liveSticks();
    if (std::find(sticks.begin(), sticks.end(), h->stick) == sticks.end()) {
        h->stick = nullptr;   // hidden or gone; its own switch-off let go of the axes
        return;
    }
    h->stick->pointerDrag(canvasPos);
}

void UiInputModule::pointerUp(int pointerId, glm::vec2 canvasPos) {
    Input::get().notePointer(PointerPhase::Up, pointerId, canvasPos.x, canvasPos.y);
    Hold* h = holdOf(pointerId);
    if (h == nullptr) return;
    Selectable* control = h->control && live(h->control) ? h->control : nullptr;
    release(*h);
    std::erase_if(holds_, [&](const Hold& x) { return x.pointer == pointerId; });
    if (control == nullptr || ownSystem() == nullptr) return;
    // The press ends wherever the pointer goes up; only a release over the control clicks it: sliding
    // off is how a touch changes its mind.
    if (dynamic_cast<Button*>(control)) pendingClicks_.emplace_back(control, Pending::Release);
    const RectTransform* rt = control->getComponent<RectTransform>();
    if (rt == nullptr || !rt->canvasRect().contains(canvasPos)) return;
    pendingClicks_.emplace_back(control, Pending::Click);
}

void UiInputModule::runPendingClicks() {
    // Taken out first: a click may release or press pointers of its own (a screen that opens). The list
    // taken out keeps its room for the next results; a run from inside a click gets a list of its own.
    std::vector<std::pair<Ref<Selectable>, Pending>> nested;
    std::vector<std::pair<Ref<Selectable>, Pending>>& clicks = running_ ? nested : runningClicks_;
    struct Running {
        bool& flag;
        bool was;
        explicit Running(bool& f) : flag(f), was(f) { flag = true; }
        ~Running() { flag = was; }
    } running(running_);
    clicks.swap(pendingClicks_);
    struct Cleared {
        std::vector<std::pair<Ref<Selectable>, Pending>>& list;
        ~Cleared() { list.clear(); }
    } cleared{clicks};
    for (const auto& [pending, what] : clicks) {
        Selectable* control = pending;
        if (!live(control)) continue;
        auto* button = dynamic_cast<Button*>(control);
        if (what == Pending::Press) { if (button) button->press(); continue; }
        if (what == Pending::Release) { if (button) button->release(); continue; }
        if (button) button->click();
        else if (auto* field = dynamic_cast<InputField*>(control)) field->activate();
    }
}

void UiInputModule::onLoad() {
    // Room for a few pointers and their results, so the first touches of a level take nothing from the heap.
    holds_.reserve(kPointerRoom);
    pendingClicks_.reserve(2 * kPointerRoom);
    runningClicks_.reserve(2 * kPointerRoom);
}

// Lets go of everything held, so no control stays pressed and no stick stays dragged while the
// module is off. A push still held when it is switched on again counts as new.
void UiInputModule::onDisable() {
    for (Hold& h : holds_) release(h);
    holds_.clear();
    pendingClicks_.clear();
    axisDirection_ = -1;
}

void UiInputModule::describe(Schema<UiInputModule>& s) {
    s.inherit<Component>();
    s.field("moveThreshold", &UiInputModule::moveThreshold);
    s.op("submit", &UiInputModule::submit);
}

}  // namespace engine
