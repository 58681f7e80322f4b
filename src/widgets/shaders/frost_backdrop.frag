#version 440
// Saturation matrix over the blurred backdrop, cut to the panel's rounded shape.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    mat4 colorMatrix;
    vec4 colorOffset;
    vec4 radii;  // top-left, top-right, bottom-right, bottom-left
    vec2 itemSize;
};
layout(binding = 1) uniform sampler2D source;

float cornerAlpha(vec2 p) {
    vec2 half_ = itemSize * 0.5;
    vec2 q = p - half_;
    float r = q.x < 0.0 ? (q.y < 0.0 ? radii.x : radii.w) : (q.y < 0.0 ? radii.y : radii.z);
    vec2 d = abs(q) - half_ + vec2(r);
    float dist = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
    return clamp(0.5 - dist, 0.0, 1.0);
}

void main() {
    vec4 c = texture(source, qt_TexCoord0);
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    vec4 m = colorMatrix * vec4(rgb, c.a) + colorOffset;
    m = clamp(m, 0.0, 1.0);
    float a = m.a * cornerAlpha(qt_TexCoord0 * itemSize);
    fragColor = vec4(m.rgb * a, a) * qt_Opacity;
}
