/*
 * Adds the UI component types to the registry it is given, in three chains of `add` calls. Level
 * data can name a component once it is registered, so a new one needs its line here.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/OnScreenStick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInputModule.h"

namespace engine {

void registerUiTypes(TypeRegistry& registry) {
    registry.add<Canvas>().add<RectTransform>().add<Text>().add<Image>();
    registry.add<Button>().add<Slider>().add<InputField>().add<EventSystem>().add<OnScreenStick>();
    registry.add<UiInputModule>();
}

}  // namespace engine
