/*
 * Registers the text component's four data fields with the schema for level data.
 */
#include "engine/ui/Text.h"

namespace engine {

void Text::describe(Schema<Text>& s) {
    s.inherit<Component>();
    s.field("text", &Text::text).field("fontSize", &Text::fontSize).field("color", &Text::color)
     .field("alignment", &Text::alignment);
}

}  // namespace engine
