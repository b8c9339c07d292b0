/*
 * Lists the fields of a test behaviour in its schema, after the inherited ones, each under its
 * member's name.
 */
#include "AllKinds.h"

namespace datatest {

// The names are plain strings that the compiler does not match against the members, so a renamed
// member keeps its old reflected name.
void AllKinds::describe(engine::Schema<AllKinds>& s) {
    s.inherit<engine::Behaviour>();
    s.field("flag", &AllKinds::flag).field("whole", &AllKinds::whole).field("big", &AllKinds::big);
    s.field("ratio", &AllKinds::ratio).field("precise", &AllKinds::precise).field("text", &AllKinds::text);
    s.field("uv", &AllKinds::uv).field("point", &AllKinds::point).field("colour", &AllKinds::colour);
    s.field("turn", &AllKinds::turn).field("other", &AllKinds::other).field("probe", &AllKinds::probe);
    s.field("swatch", &AllKinds::swatch).field("signal", &AllKinds::signal).field("weights", &AllKinds::weights);
    s.field("names", &AllKinds::names).field("things", &AllKinds::things).field("swatches", &AllKinds::swatches);
}

}  // namespace datatest
