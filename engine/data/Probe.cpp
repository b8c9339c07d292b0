/*
 * Invokes an event, keeps a running count and lists the fields and operations under their names in
 * describe, where the inherit call comes first and the fields and operations follow.
 */
#include "engine/data/Probe.h"

namespace engine {

void Probe::Poke() {
    onPoke.invoke();
    ++count;
}

int Probe::Add(int n) {
    count += n;
    return count;
}

std::string Probe::Label() { return label; }

void Probe::describe(Schema<Probe>& s) {
    s.inherit<Behaviour>();
    s.field("count", &Probe::count).field("speed", &Probe::speed).field("label", &Probe::label);
    s.field("offset", &Probe::offset).field("target", &Probe::target).field("numbers", &Probe::numbers);
    s.field("onPoke", &Probe::onPoke);
    s.op("Poke", &Probe::Poke).op("Add", &Probe::Add).op("Label", &Probe::Label);
}

}  // namespace engine
