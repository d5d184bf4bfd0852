// A burning surface: noise that drifts with Offset, stretched by Extent.
#version 120
uniform float Scale;
varying vec3 Position;
varying float Shade;
void main() {
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  Shade = 0.4 + 0.6 * abs(tnorm.z);
  Position = vec3(gl_Vertex) * Scale;
  gl_Position = ftransform();
}
