/*
 * Compiles a vertex and a fragment shader, links them into one program object and passes uniform
 * values to it by name. A build replaces the held program only after the new one has linked, so a
 * failed build leaves the earlier program in use. The setters write to whichever program is
 * current in GL, so use() must come before them. They share a name-to-location cache that is valid
 * for one linked program only.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

#include <cstring>

#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

// Returns 0 on failure, with the stage and GL's message in log; on success the caller owns the
// shader object.
GLuint compile(GLenum kind, const char* source, std::string& log) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The buffer holds at least one zero byte, so an empty log still reads as an empty C string.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    log = (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + std::string(text.c_str());
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GlProgram::~GlProgram() {
    if (program_) glDeleteProgram(program_);
}

bool GlProgram::build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error) {
    std::string log;
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) {
        error = "shader program " + name + ": " + log;
        return false;
    }
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        glDeleteShader(vs);
        error = "shader program " + name + ": " + log;
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The linked program no longer needs the shader objects; GL keeps attached ones until the
    // program itself is deleted, so this leaks nothing on either path below.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        glDeleteProgram(program);
        error = "shader program " + name + ": link: " + std::string(text.c_str());
        return false;
    }
    if (program_) glDeleteProgram(program_);
    program_ = program;
    // Locations belong to one linked program; old numbers could address other uniforms in the new
    // one.
    locations_.clear();
    return true;
}

void GlProgram::use() const { glUseProgram(program_); }

// Compares pointers first, then text, so equal names at different addresses share one entry. A
// missing name is cached as -1 and not asked for again. The pointer itself is kept, so the
// characters must outlive the cache.
int GlProgram::location(const char* name) {
    for (const auto& [n, loc] : locations_) {
        if (n == name || std::strcmp(n, name) == 0) return loc;
    }
    const int loc = glGetUniformLocation(program_, name);
    locations_.emplace_back(name, loc);
    return loc;
}

void GlProgram::set(const char* name, int v) { if (const int l = location(name); l >= 0) glUniform1i(l, v); }
void GlProgram::set(const char* name, const glm::vec4* v, int count) {
    if (const int l = location(name); l >= 0 && count > 0) glUniform4fv(l, count, glm::value_ptr(*v));
}

void GlProgram::set(const char* name, float v) { if (const int l = location(name); l >= 0) glUniform1f(l, v); }
void GlProgram::set(const char* name, glm::vec2 v) {
    if (const int l = location(name); l >= 0) glUniform2fv(l, 1, glm::value_ptr(v));
}
void GlProgram::set(const char* name, glm::vec3 v) {
    if (const int l = location(name); l >= 0) glUniform3fv(l, 1, glm::value_ptr(v));
}
void GlProgram::set(const char* name, glm::vec4 v) {
    if (const int l = location(name); l >= 0) glUniform4fv(l, 1, glm::value_ptr(v));
}
void GlProgram::set(const char* name, const glm::mat3& m) {
    // GL_FALSE means no transposing: glm stores columns first, as GL expects.
    if (const int l = location(name); l >= 0) glUniformMatrix3fv(l, 1, GL_FALSE, glm::value_ptr(m));
}
void GlProgram::set(const char* name, const glm::mat4& m) {
    if (const int l = location(name); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace engine
