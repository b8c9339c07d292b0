#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class GameObject;
class Selectable;
class UiRegistry;

// The UI selection: which control the pad's submit and navigation act on. There may be several event
// systems (one per scene that has a UI); the current one is the first created that is active and
// enabled, so a system kept across scene loads stays current while later scenes bring their own.
// Only objects carrying a Selectable can be selected; a control that goes away drops the selection.
class EventSystem : public Component {
    HORDE_TYPE(EventSystem)
public:
    Ref<GameObject> firstSelected;         ///< Selected when the system starts. Level data.

    EventSystem();
    ~EventSystem() override;

    /// The current event system, or null.
    static EventSystem* current();

    /// The selected object, or null.
    GameObject* currentSelected() const;
    Selectable* currentSelectable() const { return selected_; }
    /// Selects the first Selectable on `object`; null clears. An object without one is refused with a
    /// warning naming it, and the selection is cleared.
    void setSelected(GameObject* object);
    void clearSelection() { selected_ = nullptr; }

    /// Drops `s` from every event system's selection (a control being destroyed).
    static void forget(const Selectable& s);

    static void describe(Schema<EventSystem>& s);

protected:
    void onStart() override;

private:
    /// The current engine's event systems.
    static std::vector<EventSystem*>& instances();
    Selectable* selected_ = nullptr;
    UiRegistry* registry_ = nullptr;   ///< The engine's list it is in.
};

}  // namespace engine
