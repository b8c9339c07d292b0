#pragma once
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"

namespace engine {
class Mesh;
class MeshRenderer;
class Texture;
}  // namespace engine

// Marks on the floor that fade: blood where a zombie was hit, a scorch where something blew up. A pool of
// `count` flat marks is made when the level loads, each a child of this object with a material of its own
// (its fading is its own alpha); a new mark takes the free one, or the oldest when all are showing, so
// marking never touches the heap. A mark shows at full strength for `holdSeconds`, fades out over
// `fadeSeconds` (game time) and goes. Owns the marks' materials; borrows the mesh and textures.
class FloorDecals : public engine::Behaviour {
    HORDE_TYPE(FloorDecals)
public:
    enum class Kind { Blood, Scorch };

    int count = 48;                        ///< Marks that may show at once [1..512]. Level data.
    float holdSeconds = 6.0f;              ///< [s of game time, >= 0]. Level data.
    float fadeSeconds = 4.0f;              ///< [s of game time, > 0]. Level data.
    float floorHeight = 0.0f;              ///< Where the marks lie [world y]. Level data.
    engine::Mesh* mesh = nullptr;          ///< A flat square of side 1 facing up. Level data, required.
    engine::Texture* blood = nullptr;      ///< Level data, required.
    engine::Texture* scorch = nullptr;     ///< Level data, required.

    /// Lays a mark of `size` [world units, > 0] at `where` (its height is ignored), turned by `turn` [degrees].
    void mark(Kind kind, glm::vec3 where, float size, float turn);
    /// Marks showing now.
    int showing() const;
    /// The level's decals, or null when the level has none.
    static FloorDecals* find();

    static void describe(engine::Schema<FloorDecals>& s);

protected:
    void onLoad() override;
    void update() override;

private:
    struct Mark {
        engine::GameObject* object = nullptr;   ///< A child of this object, destroyed with it.
        engine::Material* material = nullptr;   ///< Owned by `materials_`.
        float age = 0.0f;
        float alpha = 1.0f;
        bool showing = false;
    };
    std::vector<Mark> marks_;
    std::vector<std::unique_ptr<engine::Material>> materials_;
    std::size_t next_ = 0;   ///< Where the search for a free mark starts: after the last one laid.
};
