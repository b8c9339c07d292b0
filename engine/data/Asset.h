#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace engine {

// A shared, named resource that scene objects refer to: a material, a texture, a mesh, a clip, an
// animator controller. Assets are owned by the engine's asset registry and outlive scenes; a change to
// an asset (a material's main texture, say) is seen by everything that refers to it.
class Asset : public Reflected {
public:
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    static constexpr const char* staticTypeName() { return "Asset"; }
    static void describe(Schema<Asset>&) {}

private:
    std::string name_;
};

}  // namespace engine
