/*
 * Holds the GLSL text of three programs, each a vertex and a fragment source that must agree on
 * their varyings. In the lit pair SHADOWS and TEXTURED add varyings, so both stages need the same
 * defines, while EXTRA_LIGHTS and RIM change the vertex stage alone. The lit and depth programs
 * read position and model matrix from the same attribute locations, which lets one vertex layout
 * feed both. The sky reads no attributes and needs SKY_CELLS defined.
 */
#include "platform/backend/sdl/gl_shaders.h"

namespace platform::gl_shaders {

// An unlit surface keeps base 1, main 0 and rim 0, so its albedo passes through and no shadow
// darkens it. A point light fades by distance squared: with range 10, w is 0.01, so at distance 5
// fall is 0.75 and the light keeps 0.5625 of its strength. Fog from 20 to 60 gives uFog (20,
// 0.025), so depth 30 leaves 0.75 of the colour. Scaling vMain by 1 - rim makes the later sum
// equal to mixing the rim into the whole lit colour.
extern const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec3 aNormal0;
layout(location = 9) in vec3 aNormal1;
layout(location = 10) in vec3 aNormal2;

uniform mat4 uViewProj;
uniform vec4 uViewDepth;  // the view's third row, negated: distance along the camera's forward
uniform vec3 uCameraPosition;
uniform vec4 uColor;
uniform vec4 uRimColor;  // a: strength, 0 for none
uniform float uLit;
uniform vec3 uAmbient;
uniform vec3 uMainLightDirection;  // towards the light
uniform vec3 uMainLightColor;
uniform int uLightCount;
uniform vec4 uLightPosition[6];  // w = 0: a direction towards the light; else a position, w = 1/range^2
uniform vec3 uLightColor[6];
uniform vec2 uFog;  // start, 1 / (end - start); (0, 0) without fog

out vec3 vBase;   // albedo × (ambient + the lights that cast no shadow), the rim mixed in
// Alpha and how much of the colour shows through the fog, unclamped: linear across a face, so
// interpolating it gives what the pixel's own depth would, and the pixel only clamps it.
out vec2 vExtra;
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;  // about a shadow-map texel in the world: keeps lit faces from shading themselves
out vec3 vMain;  // albedo × the main light, dimmed per pixel by the shadow map
out vec3 vShadowCoord;
#endif
#ifdef TEXTURED
out vec2 vUv;
out float vRim;  // a texture's colour comes first, so the rim is mixed in per pixel
#endif

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    gl_Position = uViewProj * world;
    vec4 albedo = uColor * aColor;
    vec3 base = vec3(1.0);
    vec3 main = vec3(0.0);
    float rim = 0.0;
    vec3 n = normalize(mat3(aNormal0, aNormal1, aNormal2) * aNormal);
    if (uLit > 0.5) {
        base = uAmbient;
#ifdef EXTRA_LIGHTS
        for (int i = 0; i < uLightCount; ++i) {
            vec4 l = uLightPosition[i];
            if (l.w == 0.0) {
                base += uLightColor[i] * max(dot(n, l.xyz), 0.0);
            } else {
                vec3 d = l.xyz - world.xyz;
                float d2 = max(dot(d, d), 1e-6);
                float fall = clamp(1.0 - d2 * l.w, 0.0, 1.0);
                base += uLightColor[i] * (fall * fall * max(dot(n, d * inversesqrt(d2)), 0.0));
            }
        }
#endif
        main = uMainLightColor * max(dot(n, uMainLightDirection), 0.0);
#ifdef RIM
        float edge = 1.0 - max(dot(n, normalize(uCameraPosition - world.xyz)), 0.0);
        rim = uRimColor.a * edge * edge * edge;
#endif
    }
#ifdef SHADOWS
    vBase = albedo.rgb * base;
    vMain = albedo.rgb * main;
    vShadowCoord = (uShadowMatrix * vec4(world.xyz + n * uShadowNormalOffset, 1.0)).xyz;
#else
    vBase = albedo.rgb * (base + main);
#endif
#ifdef TEXTURED
    vUv = aUv;
    vRim = rim;
#else
    // Mixed here rather than per pixel: the same wherever a face has one colour, as nearly all do,
    // and the commonest program's pixels do a little less.
    vBase = mix(vBase, uRimColor.rgb, rim);
#ifdef SHADOWS
    vMain *= 1.0 - rim;
#endif
#endif
    vExtra = vec2(albedo.a, 1.0 - (dot(uViewDepth, world) - uFog.x) * uFog.y);
}
)";

// Points outside the shadow map, or beyond its depth, count as fully lit. No divide by w is made,
// so uShadowMatrix must be affine and map straight to 0..1. The order matters: the texture tints
// the light, the rim goes over it untinted, and fog covers both but leaves alpha alone. Fog is
// clamped only here: halfway between vertices at 2.0 and 0.0 the value is 1.0, clear of fog, where
// clamping at the vertices would give 0.5.
extern const char* const kLitFragment = R"(
in vec3 vBase;
in vec2 vExtra;
uniform vec3 uFogColor;
#ifdef SHADOWS
in vec3 vMain;
in vec3 vShadowCoord;
uniform sampler2DShadow uShadowMap;
#endif
#ifdef TEXTURED
in vec2 vUv;
in float vRim;
uniform vec4 uRimColor;
uniform sampler2D uMainTexture;
#endif
out vec4 fragColor;

void main() {
    vec3 color = vBase;
#ifdef SHADOWS
    vec3 c = vShadowCoord;
    bool inside = c.x > 0.0 && c.x < 1.0 && c.y > 0.0 && c.y < 1.0 && c.z < 1.0;
    color += vMain * (inside ? texture(uShadowMap, c) : 1.0);
#endif
    float alpha = vExtra.x;
#ifdef TEXTURED
    vec4 t = texture(uMainTexture, vUv);
    color *= t.rgb;
    alpha *= t.a;
    color = mix(color, uRimColor.rgb, vRim);
#endif
    color = mix(uFogColor, color, clamp(vExtra.y, 0.0, 1.0));
    fragColor = vec4(color, alpha);
}
)";

// Attribute locations must stay equal to kLitVertex's. Depth is taken from the surface itself; the
// offset along the normal is applied only when kLitVertex looks the shadow up.
extern const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

// Depth comes from the rasteriser, so the colour is a constant. No texture alpha is read: a caster
// with transparent texels shadows as its whole shape.
extern const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)";

// Draw it as 6 * cells * cells vertices. With 16 cells, vertex 103 is corner 1 of quad 17, so cx
// is 2, cy is 1 and p is (-0.75, -0.875). The hiding test uses the cell's corners, not p, so all
// six vertices agree and the cell collapses whole. uGroundRect is (min x, min z, max x, max z).
// Depth comes out as exactly 1, so the depth test must accept equality to pass over a buffer
// cleared to 1. Upwards, h of 0.25 is already halfway to the zenith colour.
extern const char* const kSkyVertex = R"(
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPosition;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uGround;
uniform vec4 uGroundRect;  // x and z bounds of an opaque level ground the scene draws; x0 > x1 for none
uniform float uGroundHeight;
out vec3 vColor;

vec3 FarPoint(vec2 p) {
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    return far.xyz / far.w;
}

// Whether the ray through this point of the screen meets the ground before the far plane.
bool GroundHides(vec2 p) {
    vec3 far = FarPoint(p);
    float above = uCameraPosition.y - uGroundHeight;
    if (above <= 0.0 || far.y >= uGroundHeight) return false;
    vec3 hit = mix(uCameraPosition, far, above / (uCameraPosition.y - far.y));
    return hit.x > uGroundRect.x && hit.x < uGroundRect.z && hit.z > uGroundRect.y && hit.z < uGroundRect.w;
}

void main() {
    int cells = SKY_CELLS;
    int quad = gl_VertexID / 6;
    int corner = gl_VertexID - quad * 6;
    int qx = quad - (quad / cells) * cells, qy = quad / cells;
    int cx = qx + ((corner == 1 || corner == 2 || corner == 4) ? 1 : 0);
    int cy = qy + ((corner == 2 || corner == 4 || corner == 5) ? 1 : 0);
    vec2 p = vec2(float(cx), float(cy)) / float(cells) * 2.0 - 1.0;
    // A cell the ground hides at all four corners is hidden whole (the screen maps onto the ground's
    // plane keeping straight lines, and the rectangle is convex): it collapses to a point off the screen,
    // so its pixels are not even depth-tested.
    vec2 p0 = vec2(float(qx), float(qy)) / float(cells) * 2.0 - 1.0, span = vec2(2.0 / float(cells));
    if (GroundHides(p0) && GroundHides(p0 + vec2(span.x, 0.0)) && GroundHides(p0 + vec2(0.0, span.y)) &&
        GroundHides(p0 + span)) {
        vColor = vec3(0.0);
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    float h = normalize(FarPoint(p) - uCameraPosition).y;
    vColor = h > 0.0 ? mix(uHorizon, uZenith, sqrt(h)) : mix(uHorizon, uGround, clamp(-h * 6.0, 0.0, 1.0));
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Every visible corner has w = 1, so the colour blends linearly across the screen. Alpha is 1: the
// sky is opaque, and fog is not applied to it.
extern const char* const kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor, 1.0);
}
)";

}  // namespace platform::gl_shaders
