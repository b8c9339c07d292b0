#pragma once
// A behaviour that writes every lifecycle moment it receives into a shared journal, so tests can assert
// the exact order of callbacks across objects.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace enginetest {

struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& who, const char* what) { lines.push_back(who + "." + what); }
    /// Lines that contain `filter`, in order (all lines when empty), and clears the journal.
    std::vector<std::string> take(const std::string& filter = "");
};

class Recorder : public engine::Behaviour {
    HORDE_TYPE(Recorder)
public:
    static Journal* journal;
    bool logUpdates = false;        ///< Also journal fixedUpdate, update and lateUpdate.
    int counter = 0;                ///< Raised by Tick.
    engine::Ref<engine::GameObject> other;
    void Tick() { ++counter; if (journal) journal->add(gameObject().name(), "Tick"); }
    void Add(int n) { counter += n; }

    static void describe(engine::Schema<Recorder>& s) {
        s.inherit<engine::Behaviour>();
        s.field("logUpdates", &Recorder::logUpdates).field("counter", &Recorder::counter).field("other", &Recorder::other);
        s.op("Tick", &Recorder::Tick).op("Add", &Recorder::Add);
    }

protected:
    void note(const char* what) { if (journal) journal->add(gameObject().name(), what); }
    void onLoad() override { note("onLoad"); }
    void onStart() override { note("onStart"); }
    void onEnable() override { note("onEnable"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void fixedUpdate() override { if (logUpdates) note("fixedUpdate"); }
    void update() override { if (logUpdates) note("update"); }
    void lateUpdate() override { if (logUpdates) note("lateUpdate"); }
};

}  // namespace enginetest
