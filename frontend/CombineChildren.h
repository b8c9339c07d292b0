#pragma once
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Mesh.h"

// Merges the static meshes below its object into one "Combined mesh" child per material at start, so a
// decorated set draws in a few calls. Materials are told apart by name: the first material met under a
// name stands for all of that name. A renderer with more than one material is left drawing as it was;
// a merged filter's renderer is switched off for good (the engine keeps components for the life of
// their object). Owns the combined meshes: they live as long as this behaviour, and so as long as the
// children that show them.
class CombineChildren : public engine::Behaviour {
    HORDE_TYPE(CombineChildren)
public:
    ~CombineChildren() override;

    static void describe(engine::Schema<CombineChildren>& s);

protected:
    void onStart() override;

private:
    std::vector<std::unique_ptr<engine::Mesh>> combined_;
};
