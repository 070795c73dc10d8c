// The game's three looks, and the pass smoothing the edges of solids, as GLSL ES 3.00 sources. Included only
// by the GL renderer.
//
// Every mesh is uploaded with one vertex per triangle corner and an "edge" attribute: component k is 1 at
// corner k and 0 at the other two when the side opposite k is an outline (a border or a crease), and 1
// everywhere when it is not. Its smallest component is then the distance to the nearest outline, which the
// lit look darkens, so the folds of a card shape show as lines even where both faces get the same light.
//
// Each look is also built with PLAIN defined, for things without a picture or vertex colours: the same
// colour without sampling the white picture or reading colours that are all white, which costs the
// software driver a good part of every pixel.
//
// The flat look is built a third time with AS_IS defined, for a picture shown as it is (white colour, no
// vertex colours): the texture read alone is what the software driver recognises as a copy and runs at
// the speed of a memory copy, where the same read multiplied by white costs it ten times as much (a
// full-screen movie picture at 1280x720 and two drawing threads: 6 ms -> 0.4 ms).
#pragma once

namespace nf::gl {

inline constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec3 aEdge;

uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;

out vec3 vViewPosition;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEdge;

void main() {
    vec4 p = uModelView * vec4(aPosition, 1.0);
    vViewPosition = p.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor;
    vEdge = aEdge;
    gl_Position = uProjection * p;
}
)";

// Flat-coloured card must read as a solid for a small child: a key light from above, in front of the
// viewer and a little to the left, on a generous ambient floor, a soft rim on the silhouettes and dark lines
// on the folds.
inline constexpr const char* kLitFragmentShader = R"(#version 300 es
precision highp float;

in vec3 vViewPosition;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEdge;

uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;  // towards the light, view space
uniform float uAmbient;
uniform float uKey;
uniform float uRim;
uniform float uEdge;
uniform float uEdgeWidth;      // pixels
uniform float uLighten;        // towards white: the inside of a card
uniform bool uOrthographic;

out vec4 fragColor;

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = uOrthographic ? vec3(0.0, 0.0, -1.0) : normalize(-vViewPosition);
#ifdef PLAIN
    vec4 base = uColor;
#else
    vec4 base = uColor * texture(uTexture, vUv) * vColor;
#endif
    base.rgb = mix(base.rgb, vec3(1.0), uLighten);

    float diffuse = max(dot(n, uLightDirection), 0.0);
    float light = min(uAmbient + uKey * diffuse, 1.0);
    vec3 c = base.rgb * light;
    // Shade keeps a colour's strength: a face in shade is deeper, not greyer (orange stays orange).
    float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = clamp(mix(vec3(grey), c, 1.0 + 0.8 * (1.0 - light)), 0.0, 1.0);
    float rim = uRim * pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0);
    c += (vec3(1.0) - c) * rim * 0.6;

    vec3 width = max(fwidth(vEdge) * uEdgeWidth, vec3(1e-5));
    vec3 a = clamp(vEdge / width, 0.0, 1.0);
    // A solid core and a soft edge: a line a child sees even round a light face on the light table.
    float inside = smoothstep(0.55, 1.0, min(min(a.x, a.y), a.z));
    c *= 1.0 - uEdge * (1.0 - inside);

    fragColor = vec4(c, base.a);
}
)";

// Unlit and Sprite: colour times texture times vertex colour (white unless the mesh has colours).
inline constexpr const char* kFlatFragmentShader = R"(#version 300 es
precision highp float;

in vec3 vViewPosition;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEdge;

uniform vec4 uColor;
uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
#if defined(AS_IS)
    fragColor = texture(uTexture, vUv);
#elif defined(PLAIN)
    fragColor = uColor;
#else
    fragColor = uColor * texture(uTexture, vUv) * vColor;
#endif
}
)";

// The smoothing pass. Stair-steps appear only where the rasterizer cut a triangle's side: each pixel was
// given the colour of the side its centre lies on, all or nothing. The pass draws the outlines of the
// solids as lines two pixels wide over a copy of the frame; for each pixel they cover, it knows exactly
// where the edge crosses, and gives the pixel the share of its neighbour across the edge that the other
// side covers of it (one linear read a pixel): a slanted edge climbs smoothly, flat colour, text and
// straight edges stay exactly as they were. Each line vertex carries the other end of its line (where
// the others carry their normal).
inline constexpr const char* kEdgeVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aOtherEnd;

uniform mat4 uModelView;
uniform mat4 uProjection;
uniform vec4 uViewport;  // x, y, width, height in pixels

flat out vec4 vEdgeEnds;  // in pixels of the frame

vec2 InFrame(vec4 clip) { return uViewport.xy + (clip.xy / clip.w * 0.5 + 0.5) * uViewport.zw; }

void main() {
    vec4 here = uProjection * (uModelView * vec4(aPosition, 1.0));
    vec4 there = uProjection * (uModelView * vec4(aOtherEnd, 1.0));
    vEdgeEnds = vec4(InFrame(here), InFrame(there));
    // A little towards the eye, so the depth test keeps an edge in front of its own faces and hides the
    // edges behind other solids.
    gl_Position = vec4(here.xy, here.z - 2e-4 * here.w, here.w);
    // An edge reaching behind the eye has no place on the screen: both ends go beyond the far plane.
    if (here.w <= 0.0 || there.w <= 0.0) gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
}
)";

inline constexpr const char* kEdgeFragmentShader = R"(#version 300 es
precision highp float;

flat in vec4 vEdgeEnds;

uniform sampler2D uTexture;  // the copy of the frame, read linearly
uniform vec2 uTexel;         // one pixel in texture coordinates

out vec4 fragColor;

void main() {
    vec2 p = gl_FragCoord.xy, a = vEdgeEnds.xy, d = vEdgeEnds.zw - vEdgeEnds.xy;
    bool alongX = abs(d.x) >= abs(d.y);
    float run = alongX ? d.x : d.y;
    // From this pixel's centre to the edge, across it (along y for an edge running along x), in pixels.
    float off = alongX ? p.y - (a.y + (p.x - a.x) * d.y / run) : p.x - (a.x + (p.y - a.y) * d.x / run);
    float share = abs(run) > 1e-3 ? clamp(0.5 - abs(off), 0.0, 0.5) : 0.0;
    vec2 across = alongX ? vec2(0.0, uTexel.y) : vec2(uTexel.x, 0.0);
    fragColor = texture(uTexture, p * uTexel - sign(off) * share * across);
}
)";

}  // namespace nf::gl
