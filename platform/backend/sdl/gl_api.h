#pragma once
// The GL entry points of the renderer: libepoxy's loader on the desktop; in the web build, which
// compiles the renderer from this folder too, the browser's WebGL 2 through the GLES 3.0 header.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform::gl {

// A GLES context (the browser's) speaks GLSL ES; the desktop one GLSL 3.30.
inline bool IsDesktopGl() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl() != 0;
#endif
}

}  // namespace platform::gl
