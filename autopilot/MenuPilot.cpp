/*
 * Steers a menu visit by feedback: a decision queues at most one key tap, and the next one reads
 * the menu again to see what that tap did. `begin` must open each visit, because `step` works from
 * the counters, plan and pending list it resets. Once the menu has settled, `step` fixes the plan,
 * then repeats one cycle: `noteBought` strikes off purchases whose price has dropped to 0,
 * `nextButton` picks a button from the open panel and the work left, and `press` moves the
 * selection toward it or submits it. No route through the panels is stored, so an unexpected panel
 * or selection only changes the next decision. Submitting Start ends the cycle, and later steps
 * only count frames until a timeout throws.
 */
#include "autopilot/MenuPilot.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>

#include <glm/vec2.hpp>

#include "autopilot/Controls.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiInputModule.h"
#include "frontend/GameController.h"
#include "frontend/_GLOBAL.h"

namespace autopilot {

namespace {

constexpr int kSettle = 2;        // frames after the menu loads before it is read: its start runs in the first
constexpr int kPatience = 6000;   // frames a visit may take before the pilot counts itself stuck
constexpr int kStartPatience = 600;   // frames from Start to the arena's load, at most

struct Arrow {
    int key;
    glm::vec2 direction;
};
constexpr Arrow kArrows[] = {{engine::Key::UpArrow, {0.0f, 1.0f}},
                             {engine::Key::DownArrow, {0.0f, -1.0f}},
                             {engine::Key::LeftArrow, {-1.0f, 0.0f}},
                             {engine::Key::RightArrow, {1.0f, 0.0f}}};

/// The first active button at or below `o` whose click runs `op`.
engine::GameObject* buttonRunning(engine::GameObject* o, const char* op) {
    // An inactive object ends the search of its whole subtree, so buttons of hidden panels are
    // never found. Whether the button is interactable is not checked here; a caller that cares has
    // to look itself.
    if (!o || !o->activeInHierarchy()) return nullptr;
    if (auto* b = o->getComponent<engine::Button>()) {
        for (const engine::Binding& binding : b->onClick.bindings) {
            if (binding.op == op) return o;
        }
    }
    // Depth first in child order, so an object's own button wins over those below it and an
    // earlier sibling's subtree wins over a later one's.
    for (std::size_t i = 0; i < o->transform().childCount(); ++i) {
        if (engine::GameObject* found = buttonRunning(&o->transform().child(i)->gameObject(), op)) return found;
    }
    return nullptr;
}

bool shown(const engine::GameObject* panel) { return panel && panel->activeInHierarchy(); }

/// Steps of a browse from `from` to `to` over `count` items, forward and backward, each wrapping.
int stepsForward(int from, int to, int count) { return ((to - from) % count + count) % count; }

// An index outside the list gives 0, the same value as an unlocked item.
int price(const std::vector<int>& prices, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < prices.size() ? prices[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

/// The menu as read this frame.
struct MenuPilot::Menu {
    engine::Engine* engine = nullptr;
    GameController* gc = nullptr;
    engine::Scene* overlay = nullptr;   ///< A scene loaded on top of the menu, if any.
};

const char* MenuPilot::kindName(Kind kind) {
    switch (kind) {
        case Kind::Level: return "level";
        case Kind::Costume: return "costume";
        case Kind::Hair: return "hair";
    }
    return "level";
}

MenuPilot::Plan MenuPilot::plan(const Offer& offer) {
    Plan p;
    p.costume = offer.costume;
    p.hair = offer.hair;
    // Working copies of the prices: a planned purchase sets its entry to 0, so the next round
    // finds the following locked item and the final loop sees planned arenas as unlocked.
    std::vector<int> levels = offer.levelCost, costumes = offer.costumeCost, hairs = offer.hairCost;
    const auto playable = [&](std::size_t i) { return i < offer.levelPlayable.size() && offer.levelPlayable[i]; };
    int budget = offer.credits;
    // Rounds of one item of each kind, the lowest locked one, while the budget buys any.
    for (bool bought = true; bought;) {
        bought = false;
        for (Kind kind : {Kind::Level, Kind::Costume, Kind::Hair}) {
            std::vector<int>& prices = kind == Kind::Level ? levels : kind == Kind::Costume ? costumes : hairs;
            for (std::size_t i = 0; i < prices.size(); ++i) {
                // Unlocked items and arenas without a scene are stepped over, so such an arena
                // neither costs anything nor blocks the ones after it.
                if (prices[i] == 0 || (kind == Kind::Level && !playable(i))) continue;
                if (prices[i] <= budget) {
                    budget -= prices[i];
                    p.buys.push_back({kind, static_cast<int>(i), prices[i]});
                    prices[i] = 0;
                    if (kind == Kind::Costume) p.costume = static_cast<int>(i);
                    if (kind == Kind::Hair) p.hair = static_cast<int>(i);
                    bought = true;
                }
                // Reached at the first locked item whether or not it was bought, which limits a
                // round to one item of a kind. With 100 credits, arenas {0, 50, 80}, costumes {0,
                // 30} and hair {0, 40}, round one buys arena 1 and costume 1, leaving 20; hair at
                // 40 waits. Round two buys nothing and ends the loop.
                break;
            }
        }
    }
    // Runs upward, so the last match is the highest arena. With no match `level` keeps its default
    // 0.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] == 0 && playable(i)) p.level = static_cast<int>(i);
    }
    return p;
}

// Resets the state of one visit only; `purchases_` is kept, since it collects over all visits.
void MenuPilot::begin(int run) {
    plan_ = Plan{};
    planned_ = false;
    started_ = false;
    run_ = run;
    frames_ = 0;
    wait_ = kSettle;
    pending_.clear();
    lastTarget_.clear();
}

void MenuPilot::step(engine::Engine& engine, Controls& controls) {
    ++frames_;
    if (started_) {
        // `frames_` restarted at 0 when Start was submitted, so this limit counts from there and
        // not from the beginning of the visit.
        if (frames_ > kStartPatience) throw std::runtime_error("the menu's Start loaded no arena");
        return;
    }
    if (frames_ > kPatience) {
        throw std::runtime_error("the menu pilot got nowhere in " + std::to_string(kPatience) + " frames (last aim: " +
                                 (lastTarget_.empty() ? std::string("none") : lastTarget_) + ")");
    }
    // Keys still queued have not reached the menu yet; deciding now would rest on a selection
    // about to change. These frames still count toward the patience limit above.
    if (!controls.queueEmpty()) return;
    if (wait_ > 0) {
        --wait_;
        return;
    }

    Menu m;
    m.engine = &engine;
    engine::Scene* scene = engine.scenes().getSceneByName("Menu");
    engine::GameObject* root = scene ? scene->findRoot("GameController") : nullptr;
    m.gc = root ? root->getComponent<GameController>() : nullptr;
    if (!m.gc) throw std::runtime_error("the menu has no root object GameController carrying its behaviour");
    engine.scenes().forEachScene([&](engine::Scene& s) {
        // Takes the first scene that is neither the menu nor the engine's kept scene. Were the
        // kept scene let through, `nextButton` would take it for an overlay and look for an Exit
        // button in it.
        if (&s != scene && s.name() != "Menu" && !m.overlay && &s != engine.scenes().keptScene()) m.overlay = &s;
    });

    // Planned once a visit, from the prices and balance before any purchase. A later replan would
    // see bought items as unlocked and lose which costume and hair were bought last.
    if (!planned_) {
        Offer offer;
        offer.credits = _GLOBAL::GAME_CREDITS;
        offer.levelCost = m.gc->LevelCost;
        for (std::size_t i = 0; i < offer.levelCost.size(); ++i) {
            // Arena indices count from 0 and scene names from 1, so index 0 is looked up as
            // "Level1". A negative build index means the game has no such scene.
            offer.levelPlayable.push_back(engine.scenes().buildIndexOf("Level" + std::to_string(i + 1)) >= 0);
        }
        offer.costumeCost = m.gc->CharacterCostumesCost;
        offer.hairCost = m.gc->HairsCost;
        offer.costume = m.gc->SelectedCostume;
        offer.hair = m.gc->SelectedHair;
        plan_ = plan(offer);
        pending_ = plan_.buys;
        planned_ = true;
    }
    // Has to come before `nextButton`: an item just bought would otherwise still be pending and be
    // aimed at again.
    noteBought(m);
    aimingAtStart_ = false;
    engine::GameObject* target = nextButton(m);
    if (!target) return;
    lastTarget_ = target->path();
    // Start is submitted once: the arena loads at the end of that frame.
    if (press(*target, controls) && aimingAtStart_) {
        started_ = true;
        frames_ = 0;
    }
}

void MenuPilot::noteBought(const Menu& m) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        const std::vector<int>& prices = it->kind == Kind::Level     ? m.gc->LevelCost
                                         : it->kind == Kind::Costume ? m.gc->CharacterCostumesCost
                                                                     : m.gc->HairsCost;
        // A price of 0 is the sign that the menu carried out the purchase; a submit alone proves
        // nothing, so the item stays pending until then. The balance recorded is the one read in
        // this step.
        if (price(prices, it->index) != 0) {
            ++it;
            continue;
        }
        purchases_.push_back({it->kind, it->index, it->price, _GLOBAL::GAME_CREDITS, run_});
        it = pending_.erase(it);
    }
}

engine::GameObject* MenuPilot::nextButton(const Menu& m) {
    const GameController& gc = *m.gc;
    if (m.overlay) {
        for (std::size_t i = 0; i < m.overlay->rootCount(); ++i) {
            if (engine::GameObject* exit = buttonRunning(m.overlay->root(i), "Exit")) return exit;
        }
        throw std::runtime_error("scene " + m.overlay->name() + " is open on top of the menu and has no Exit button");
    }
    // The first pending item of the kind, which is also its lowest index, since the plan buys each
    // kind in ascending order. The pointer reaches into `pending_` and holds only while that list
    // is unchanged.
    const auto pendingOf = [&](Kind kind) -> const Item* {
        for (const Item& item : pending_) {
            if (item.kind == kind) return &item;
        }
        return nullptr;
    };
    const Item* level = pendingOf(Kind::Level);
    const Item* costume = pendingOf(Kind::Costume);
    const Item* hair = pendingOf(Kind::Hair);
    // The arena must be both browsed to and chosen, so either index differing from the plan sends
    // the pilot back into the arena panel.
    const bool levelWork = level || gc.CurrentLevel != plan_.level || gc.SelectedLevel != plan_.level;
    const bool characterWork = costume || hair || gc.SelectedCostume != plan_.costume || gc.SelectedHair != plan_.hair;
    const auto need = [](engine::GameObject* panel, const char* op) {
        engine::GameObject* b = buttonRunning(panel, op);
        if (!b) throw std::runtime_error(std::string("the menu's open panel has no button bound to ") + op);
        return b;
    };
    // One browse step toward `to`: the shorter way round, where the backward cycle matches the forward one.
    const auto browse = [&](engine::GameObject* panel, int from, int to, int count, bool backwardWraps,
                            const char* next, const char* previous) {
        const int forward = stepsForward(from, to, count);
        // Over 8 items from 0 to 7, forward takes 7 steps and backward 1, so the previous button
        // is used. A tie, such as 4 against 4, goes forward.
        const bool back = backwardWraps && count - forward < forward;
        return need(panel, back ? previous : next);
    };

    if (shown(gc.SettingButtons)) return need(gc.SettingButtons, "SettingsMenuReturn");
    if (shown(gc.MainButtons)) return need(gc.MainButtons, "PlayMenuSelect");
    if (shown(gc.PlayMenuButtons)) {
        // Arena work goes first, then costume and hair; Start is aimed at only when neither has
        // anything left.
        if (levelWork) return need(gc.PlayMenuButtons, "LevelMenuSelect");
        if (characterWork) return need(gc.PlayMenuButtons, "CharacterMenuSelect");
        aimingAtStart_ = true;
        return need(gc.PlayMenuButtons, "LoadLevel");
    }
    if (shown(gc.LevelButtons)) {
        // The backward cycle wraps to index 7 whatever the count: it agrees with the forward one only at 8.
        const int count = std::max(gc.MaxLevel, 1);
        const bool backwardWraps = count == 8;
        // Pending purchases come first, one arena at a time; once none is left, the aim becomes
        // the arena to play.
        const int want = level ? level->index : plan_.level;
        if (gc.CurrentLevel != want) {
            return browse(gc.LevelButtons, gc.CurrentLevel, want, count, backwardWraps, "NextLevel", "PreviousLevel");
        }
        if (level) {
            if (_GLOBAL::GAME_CREDITS < level->price) throw std::runtime_error("the balance no longer covers an arena");
            // The same operation buys a locked arena here and chooses an unlocked one below.
            return need(gc.LevelButtons, "SelectLevel");
        }
        if (gc.SelectedLevel != want) return need(gc.LevelButtons, "SelectLevel");
        return need(gc.LevelButtons, "LevelMenuReturn");
    }
    if (shown(gc.CharacterButtons)) {
        const int costumes = static_cast<int>(gc.CharacterCostumes.size());
        const int hairs = static_cast<int>(gc.Hairs.size());
        if (costumes < 1 || hairs < 1) throw std::runtime_error("the menu lists no costume or no hair style");
        const auto buyOrBrowse = [&](const Item& item, int current, int count, engine::Button* buy, const char* next,
                                     const char* previous, const char* select) {
            // The buy buttons start out disabled on entering the panel: a browse away and back enables them.
            if (current != item.index || !buy || !buy->interactable) {
                // On another item, browse toward it. On the right item with its buy button
                // disabled, step one past it; the next decision browses back.
                return current != item.index
                           ? browse(gc.CharacterButtons, current, item.index, count, true, next, previous)
                           : need(gc.CharacterButtons, next);
            }
            if (_GLOBAL::GAME_CREDITS < item.price) throw std::runtime_error("the balance no longer covers an item");
            return need(gc.CharacterButtons, select);
        };
        // All costumes are bought before any hair style, unlike the plan's alternating rounds. The
        // total is the same, because the plan took every price from one budget.
        if (costume) {
            return buyOrBrowse(*costume, gc.CurrentCostume, costumes, gc.CostumeButton, "NextCostume",
                               "PreviousCostume", "SelectCostume");
        }
        if (hair) return buyOrBrowse(*hair, gc.CurrentHair, hairs, gc.HairButton, "NextHair", "PreviousHair", "SelectHair");
        // Leaving the panel wears what it shows, when unlocked.
        if (gc.CurrentCostume != plan_.costume) {
            return browse(gc.CharacterButtons, gc.CurrentCostume, plan_.costume, costumes, true, "NextCostume",
                          "PreviousCostume");
        }
        if (gc.CurrentHair != plan_.hair) {
            return browse(gc.CharacterButtons, gc.CurrentHair, plan_.hair, hairs, true, "NextHair", "PreviousHair");
        }
        return need(gc.CharacterButtons, "CharacterMenuReturn");
    }
    throw std::runtime_error("the menu shows none of its panels");
}

bool MenuPilot::press(engine::GameObject& target, Controls& controls) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) throw std::runtime_error("the menu has no event system for the pad");
    engine::Selectable* from = es->currentSelectable();
    auto* to = target.getComponent<engine::Selectable>();
    if (!to) throw std::runtime_error(target.path() + " is not a control");
    // Lets one step pass after the tap has left the queue, so the menu can react before it is read
    // again.
    wait_ = 1;
    if (from == to) {
        controls.tap(engine::Key::JoystickButton0);
        return true;
    }
    if (!from || !from->isActiveAndEnabled()) {
        // Without a live selection any arrow selects the panel's first control.
        controls.tap(engine::Key::DownArrow);
        return false;
    }
    // The shortest run of arrows from the selection to the target, under the engine's own rule for a step.
    std::map<engine::Selectable*, int> firstKey{{from, 0}};
    std::deque<engine::Selectable*> open{from};
    while (!open.empty()) {
        engine::Selectable* at = open.front();
        open.pop_front();
        for (const Arrow& arrow : kArrows) {
            engine::Selectable* next = engine::UiInputModule::findSelectable(*at, arrow.direction);
            if (!next || firstKey.count(next)) continue;
            // Neighbours of the start record their own arrow, and farther controls inherit it. For
            // a target reached by Down, Down, Right, the value is Down. Only that arrow is tapped,
            // and the next decision searches again from wherever the selection landed.
            firstKey[next] = at == from ? arrow.key : firstKey[at];
            if (next == to) {
                controls.tap(firstKey[next]);
                return false;
            }
            open.push_back(next);
        }
    }
    throw std::runtime_error("no run of arrows leads from " + from->gameObject().path() + " to " + target.path());
}

}  // namespace autopilot
