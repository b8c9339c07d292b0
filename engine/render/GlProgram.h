#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// One linked GLSL program of the GL backend and its uniforms by name. Owns the program object; needs
// the context it was made in to be current whenever it is used or destroyed.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// Compiles and links; false with the compiler's log, prefixed by `name`, on failure.
    bool build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error);
    /// Makes it the current program.
    void use() const;
    bool valid() const { return program_ != 0; }

    // Uniforms by name; a name the program lacks (or optimised away) is ignored.
    void set(const char* name, int v);
    void set(const char* name, float v);
    void set(const char* name, glm::vec2 v);
    void set(const char* name, glm::vec3 v);
    void set(const char* name, glm::vec4 v);
    void set(const char* name, const glm::mat3& m);
    void set(const char* name, const glm::mat4& m);
    /// An array uniform from its first element on (`count` entries of `v`).
    void set(const char* name, const glm::vec4* v, int count);

private:
    int location(const char* name);

    std::uint32_t program_ = 0;
    std::vector<std::pair<const char*, int>> locations_;   ///< Looked up once per name (pointers of literals).
};

}  // namespace engine
