#include "level/effects/LevelEffects.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "services/PlayerSettings.h"

void LevelEffects::describe(engine::Schema<LevelEffects>& s) {
    s.inherit<engine::Behaviour>();
    s.field("paletteMaterials", &LevelEffects::paletteMaterials).field("safeColors", &LevelEffects::safeColors)
        .field("safeTextures", &LevelEffects::safeTextures);
}

engine::Random& LevelEffects::random() { return engine::RenderSystem::get().effectsRandom(); }

LevelEffects* LevelEffects::find() {
    engine::GameObject* o = engine::GameObject::find("Effects");
    return o ? o->getComponent<LevelEffects>() : nullptr;
}

void LevelEffects::onLoad() {
    // Each level's effects draw the same sequence, whatever levels this engine played before: a run
    // replayed in a fresh engine then lays its marks where they first lay.
    random().setSeed(kEffectsSeed);
    const services::PlayerSettings settings = services::PlayerSettings::load();
    flashes_ = settings.flashes;
    safePalette_ = settings.safePalette;
}

void LevelEffects::onStart() {
    if (paletteMaterials.size() != safeColors.size() || paletteMaterials.size() != safeTextures.size()) {
        engine::malformedLevel(*this, "paletteMaterials, safeColors and safeTextures need one entry each");
        return;
    }
    if (!safePalette_ || !original_.empty()) return;
    for (std::size_t i = 0; i < paletteMaterials.size(); ++i) {
        engine::Material* m = paletteMaterials[i];
        original_.push_back(m ? m->color : glm::vec4(1.0f));
        originalTextures_.push_back(m ? m->mainTexture : nullptr);
        if (!m) continue;
        m->color = safeColors[i];
        if (safeTextures[i]) m->mainTexture = safeTextures[i];
    }
}

void LevelEffects::restorePalette() {
    // The materials outlive the level (the registry keeps them for the next one), so they get their own
    // colours back.
    for (std::size_t i = 0; i < std::min(original_.size(), paletteMaterials.size()); ++i) {
        if (!paletteMaterials[i]) continue;
        paletteMaterials[i]->color = original_[i];
        paletteMaterials[i]->mainTexture = originalTextures_[i];
    }
    original_.clear();
    originalTextures_.clear();
}

void LevelEffects::onDestroy() { restorePalette(); }
