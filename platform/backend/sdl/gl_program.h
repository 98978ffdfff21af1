#pragma once
// Shader programs. Sources are written once in the GLSL subset that both "#version 330 core" and
// "#version 300 es" accept; the version line and precision defaults are added here.

#include <epoxy/gl.h>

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

}  // namespace platform::gl
