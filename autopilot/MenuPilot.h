#pragma once
// The menu side of the autopilot: goes through the menu's panels the way a player with a pad does, with
// the d-pad's arrows moving the UI selection and the pad's first button submitting it, buys what the
// balance affords, picks the arena, costume and hair style to play with and presses Start. Like the level
// autopilot it reads the scene freely (the menu's panels, prices, browsed and chosen items, the balance,
// the UI selection and the build list) but never sets a field or calls an operation: every purchase and
// every choice is a button the pilot steered the selection onto and submitted.
//
// The policy, made once a visit when the menu has started: in rounds while the budget buys anything,
// buy the lowest locked arena whose scene the game has, then the lowest locked costume, then the lowest
// locked hair style, each when affordable (a kind whose next item is too dear waits; a dearer one after
// it is never bought first). Then play the highest unlocked arena the game has, wearing the
// costume and hair style bought last (the stored choice when nothing of that kind was bought). The panels
// are worked in the menu's own order: the arena panel (browse, buy, choose, back), the costume and hair
// panel (browse, buy, browse to the one to wear, back, which commits it), then Start.
//
// A scene loaded on top of the menu (the shop, a help page, the rating prompt) is closed with its button
// bound to "Exit". Borrows nothing across frames: everything is looked up afresh each step, so the menu's
// unload leaves no pointer behind.
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace autopilot {

class Controls;

class MenuPilot {
public:
    enum class Kind { Level, Costume, Hair };

    /// What the menu offers at the start of a visit, as the plan needs it.
    struct Offer {
        int credits = 0;
        std::vector<int> levelCost;       ///< Price per arena; 0 unlocked.
        std::vector<bool> levelPlayable;  ///< The game has the arena's scene; as long as `levelCost`.
        std::vector<int> costumeCost;
        std::vector<int> hairCost;
        int costume = 0;                  ///< The costume chosen when the visit starts.
        int hair = 0;                     ///< The hair style chosen when the visit starts.
    };

    struct Item {
        Kind kind = Kind::Level;
        int index = 0;
        int price = 0;
    };

    struct Plan {
        std::vector<Item> buys;   ///< In the order the policy chose them.
        int level = 0;            ///< Arena index to play.
        int costume = 0;          ///< Costume index to wear.
        int hair = 0;             ///< Hair style index to wear.
    };

    /// A purchase the menu carried out.
    struct Purchase {
        Kind kind = Kind::Level;
        int index = 0;
        int price = 0;
        int credits = 0;   ///< The balance after it.
        int beforeRun = 0; ///< The run it came before [1-based].
    };

    /// The policy above, on an offer.
    static Plan plan(const Offer& offer);
    static const char* kindName(Kind kind);

    /// Starts a visit of the menu before run `run` [1-based]; the menu scene is loading or loaded.
    void begin(int run);
    /// Chooses the controls for the coming frame and queues them on `controls` (fed one event a frame).
    /// Throws std::runtime_error when the menu is malformed or leaves the pilot stuck.
    void step(engine::Engine& engine, Controls& controls);
    /// Start has been submitted: the arena is on its way.
    bool started() const { return started_; }
    /// The plan of this visit (empty before the menu has started).
    const Plan& currentPlan() const { return plan_; }
    /// Every purchase of every visit, in order.
    const std::vector<Purchase>& purchases() const { return purchases_; }

private:
    struct Menu;
    /// The button to submit next, or null to wait.
    engine::GameObject* nextButton(const Menu& m);
    /// Steers the selection one step toward `target`, or submits it when it holds the selection (true).
    bool press(engine::GameObject& target, Controls& controls);
    void noteBought(const Menu& m);

    Plan plan_;
    bool planned_ = false;
    bool started_ = false;
    bool aimingAtStart_ = false;  ///< The button aimed at is Start.
    int run_ = 0;
    int frames_ = 0;        ///< Frames of this visit.
    int wait_ = 0;          ///< Frames to let pass before the next decision.
    std::vector<Item> pending_;   ///< Purchases of the plan not yet seen carried out.
    std::vector<Purchase> purchases_;
    std::string lastTarget_;      ///< For the message when the pilot gets stuck.
};

}  // namespace autopilot
