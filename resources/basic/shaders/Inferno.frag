#version 120
uniform sampler3D sampler3d;
uniform float Extent;
uniform float Offset;
uniform vec3 FireColor1;
uniform vec3 FireColor2;
varying vec3 Position;
varying float Shade;
void main() {
  vec4 n = texture3D(sampler3d, Position + vec3(0.0, Offset, 0.0));
  float t = clamp((n.r + n.g + n.b + n.a) * Extent * 1.5, 0.0, 1.0);
  gl_FragColor = vec4(mix(FireColor2, FireColor1, t) * Shade, 1.0);
}
