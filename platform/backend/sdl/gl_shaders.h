#pragma once
// The GLSL of the GL renderer: the lit program (per-vertex lighting; shadows, fog and textures per
// pixel), the shadow map's depth program and the sky. Each source is the body after the version line,
// which gl::BuildProgram adds with the defines of a variant.

namespace platform::gl_shaders {

inline constexpr int kMaxExtraLights = 6;  // uLightPosition[] and uLightColor[] of the lit program

// Variants of the lit program, by the bits below: without shadows the main light joins the others
// per vertex, untextured surfaces skip the sampler and the uv varying, and a frame lit by the main
// light alone or a material without a rim skip those terms (on a software rasteriser the vertex
// program is a good part of a frame).
inline constexpr int kShadowed = 1, kTextured = 2, kExtraLights = 4, kRim = 8, kLitVariants = 16;

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;

// The sky: a grid over the screen at the far plane, so depth testing leaves it only where nothing
// else was drawn. Its colour is worked out per vertex (a software rasteriser shades the whole screen
// here, so the fragments only interpolate); 16 bands follow the gradient closely enough.
inline constexpr int kSkyCells = 16;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace platform::gl_shaders
