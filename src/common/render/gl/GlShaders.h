// The game's three looks as GLSL ES 3.00 sources. Included only by the GL renderer.
//
// Every mesh is uploaded with one vertex per triangle corner and an "edge" attribute: component k is 1 at
// corner k and 0 at the other two when the side opposite k is an outline (a border or a crease), and 1
// everywhere when it is not. Its smallest component is then the distance to the nearest outline, which the
// lit look darkens, so the folds of a card shape show as lines even where both faces get the same light.
//
// Each look is also built with PLAIN defined, for things without a picture or vertex colours: the same
// colour without sampling the white picture or reading colours that are all white, which costs the
// software driver a good part of every pixel.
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
#ifdef PLAIN
    fragColor = uColor;
#else
    fragColor = uColor * texture(uTexture, vUv) * vColor;
#endif
}
)";

}  // namespace nf::gl
