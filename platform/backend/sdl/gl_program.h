#pragma once
// Shader programs. Sources are written once in the GLSL subset that both "#version 330 core" and
// "#version 300 es" accept; the version line and precision defaults are added here.

#include "platform/backend/sdl/gl_api.h"

#include <cstddef>

#include <string>

namespace platform::gl {

// Compiles and links; `defines` ("#define SHADOWS\n"...) go right after the version line. On failure
// throws std::runtime_error with the program's name and the driver's log (a shader that does not
// build is our fault, not the machine's).
GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment,
                    const std::string& defines = "");

// -1 is a legal answer: the driver drops uniforms a shader does not use.
inline GLint Uniform(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

// A vertex array over one vertex buffer and one index buffer (bound to it) for vertices of `stride` bytes
// holding a position of `positionSize` floats at offset 0, a uv pair and an RGBA colour, as attributes
// 0, 1 and 2: the layout of the overlay's and the particles' streamed quads.
struct StreamedBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
};
StreamedBuffers MakeStreamedBuffers(GLint positionSize, GLsizei stride, size_t uvOffset, size_t colorOffset);
void DeleteStreamedBuffers(const StreamedBuffers& buffers);

// Points the bound vertex array's attributes 0-3 at the bound vertex buffer, which holds
// PackedVertex (the lit programs' layout).
void PointAtPackedVertices();

}  // namespace platform::gl
