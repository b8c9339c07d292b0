#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

// A crowd drawn in a few calls: the copies of one mesh in one material (two hundred zombie bodies) go
// to the GPU as one instanced draw instead of one draw each, since on a software rasteriser every call
// costs its set-up and binning on the calling thread whatever its size. The backend's shaders read the
// model matrix and the scale per instance at `kModelAttribute` (four columns) and `kScaleAttribute`
// while their `uInstanced` is 1.
//
// A pass asks `take` for the runs among the meshes it is about to draw, fills `instances()` in the
// order of `indices()`, uploads them once and draws each run with `draw`; what is left in the order goes
// one by one as before. Owns its instance buffer and the scratch lists,
// which keep their room from frame to frame; needs the context it was made in current in every call
// and when it is destroyed.
class GlInstanceBatch {
public:
    /// What copies must share to be drawn together; a `vertexArray` of 0 marks an item drawn alone.
    struct Key {
        std::uint32_t vertexArray = 0;
        const void* material = nullptr;
        bool mirrored = false;
        bool operator<(const Key& o) const {
            if (vertexArray != o.vertexArray) return vertexArray < o.vertexArray;
            if (material != o.material) return material < o.material;
            return mirrored < o.mirrored;
        }
        bool operator==(const Key& o) const {
            return vertexArray == o.vertexArray && material == o.material && mirrored == o.mirrored;
        }
    };
    /// One copy as the shaders read it.
    struct Instance {
        glm::mat4 model{1.0f};   ///< [object to world]
        glm::vec3 scale{1.0f};   ///< The object's lossy scale, for the box mapping of textures.
    };
    /// Items that share a key and are drawn in one call, in the order they came in: `indices()[first]`
    /// onwards, `count` of them.
    struct Run {
        Key key;
        std::size_t first = 0;
        std::size_t count = 0;
    };

    /// Fewer copies than this go one by one: an instanced call also uploads its instances.
    static constexpr std::size_t kMinRun = 4;
    static constexpr std::uint32_t kModelAttribute = 3;
    static constexpr std::uint32_t kScaleAttribute = 7;

    GlInstanceBatch();
    ~GlInstanceBatch();
    GlInstanceBatch(const GlInstanceBatch&) = delete;
    GlInstanceBatch& operator=(const GlInstanceBatch&) = delete;

    /// Moves out of `order` (indices of the frame's items) every item whose key at least `kMinRun` items
    /// share, into `runs()`; the items left keep their order. `keyOf(index)` gives an item's key.
    template <class KeyOf>
    void take(std::vector<std::size_t>& order, KeyOf keyOf) {
        keyed_.clear();
        for (std::size_t at = 0; at < order.size(); ++at) keyed_.push_back({keyOf(order[at]), at});
        // Stable: within a run the items keep the order they came in (front to back, for the camera).
        std::stable_sort(keyed_.begin(), keyed_.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        runs_.clear();
        indices_.clear();
        instances_.clear();
        taken_.assign(order.size(), false);
        for (std::size_t begin = 0; begin < keyed_.size();) {
            std::size_t end = begin + 1;
            while (end < keyed_.size() && keyed_[end].key == keyed_[begin].key) ++end;
            if (keyed_[begin].key.vertexArray != 0 && end - begin >= kMinRun) {
                runs_.push_back({keyed_[begin].key, indices_.size(), end - begin});
                for (std::size_t k = begin; k < end; ++k) {
                    indices_.push_back(order[keyed_[k].at]);
                    taken_[keyed_[k].at] = true;
                }
            }
            begin = end;
        }
        if (runs_.empty()) return;
        std::size_t kept = 0;
        for (std::size_t at = 0; at < order.size(); ++at) {
            if (!taken_[at]) order[kept++] = order[at];
        }
        order.resize(kept);
    }

    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<std::size_t>& indices() const { return indices_; }
    /// The instances of the runs, one for each of `indices()` in that order; emptied by `take`.
    std::vector<Instance>& instances() { return instances_; }

    /// Hands `instances()` to the GPU, in fresh storage: draws of an earlier pass may still read the old.
    void upload();
    /// Draws `indexCount` indices of `vertexArray` once for each instance of `run`, with the program in
    /// use. Leaves the instance attributes of that vertex array switched off, so the array's single draws
    /// read the program's uniforms again.
    void draw(const Run& run, std::uint32_t vertexArray, std::int32_t indexCount);

private:
    struct Keyed {
        Key key;
        std::size_t at;   ///< Place in the order given to `take`.
    };
    std::uint32_t buffer_ = 0;
    std::vector<Keyed> keyed_;
    std::vector<Run> runs_;
    std::vector<std::size_t> indices_;
    std::vector<bool> taken_;
    std::vector<Instance> instances_;
};

}  // namespace engine
