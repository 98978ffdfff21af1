/*
 * Turns shader text into linked GL programs and describes vertex buffers to GL. BuildProgram sends
 * both stages through Compile, which puts the version header and the defines ahead of the body,
 * then links them; a failure at either step deletes the objects made so far and throws with the
 * driver's log. The vertex helpers record buffer bindings and attribute pointers in a vertex
 * array, so the order of binds matters. All of it needs a current GL context.
 */
#include "platform/backend/sdl/gl_program.h"

#include "platform/render/mesh_cooking.h"

#include <stdexcept>
#include <vector>

namespace platform::gl {

namespace {

// The desktop context speaks GLSL 3.30; a GLES context (the web build) gets the ES header instead.
std::string Header() {
    // Asked once, on the first call, so the context must be current by then; the answer serves
    // every later program.
    static const bool es = !IsDesktopGl();
    // The version line has to come first in the source. GLSL ES fragment shaders have no default
    // precision for floats or shadow samplers, hence the extra lines.
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                "precision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing null. A length of 0 still gives a one-byte buffer holding a
    // null, so the result is an empty string.
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, text.data())
            : glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

GLuint Compile(const char* name, GLenum stage, const std::string& body, const std::string& defines) {
    const std::string source = Header() + defines + body;
    const char* text = source.c_str();
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log goes with the shader, so it is read before the delete.
        const std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("shader ") + name +
                                 (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " + log);
    }
    return shader;
}

}  // namespace

GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment,
                    const std::string& defines) {
    GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex, defines);
    GLuint fs = 0;
    try {
        fs = Compile(name, GL_FRAGMENT_SHADER, fragment, defines);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string log = InfoLog(program, true);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("shader ") + name + " (link): " + log);
    }
    return program;
}

// Offsets and stride are in bytes: eight tightly packed floats with a two-float position give
// stride 32, uv at 8 and colour at 16.
StreamedBuffers MakeStreamedBuffers(GLint positionSize, GLsizei stride, size_t uvOffset, size_t colorOffset) {
    StreamedBuffers buffers;
    glGenVertexArrays(1, &buffers.vao);
    glGenBuffers(1, &buffers.vbo);
    glGenBuffers(1, &buffers.ibo);
    // Bound before the buffers, because the index buffer binding is stored in the vertex array.
    glBindVertexArray(buffers.vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uvOffset));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(colorOffset));
    glBindVertexArray(0);
    return buffers;
}

void DeleteStreamedBuffers(const StreamedBuffers& buffers) {
    glDeleteBuffers(1, &buffers.vbo);
    glDeleteBuffers(1, &buffers.ibo);
    glDeleteVertexArrays(1, &buffers.vao);
}

void PointAtPackedVertices() {
    for (const VertexAttribute& a : kVertexLayout) {
        const auto location = static_cast<GLuint>(a.location);
        // A type that is neither of the two named is read as unsigned bytes.
        const GLenum type = a.type == AttributeType::Float            ? GL_FLOAT
                            : a.type == AttributeType::SignedPacked10 ? GL_INT_2_10_10_10_REV
                                                                      : GL_UNSIGNED_BYTE;
        glEnableVertexAttribArray(location);
        // Integer types are normalised, so a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(location, a.components, type,
                              a.type == AttributeType::Float ? GL_FALSE : GL_TRUE,
                              static_cast<GLsizei>(kVertexStride), reinterpret_cast<void*>(a.offset));
    }
}

}  // namespace platform::gl
