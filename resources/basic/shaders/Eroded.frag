#version 120
uniform sampler3D sampler3d;
varying float LightIntensity;
varying vec3 MCposition;
void main() {
  vec4 n = texture3D(sampler3d, MCposition);
  float d = (n.r + n.g + n.b + n.a) * 1.2;
  if (d < 0.45) discard;
  vec3 colour = vec3(0.8, 0.6, 0.4) * d;
  gl_FragColor = vec4(colour * LightIntensity, 1.0);
}
