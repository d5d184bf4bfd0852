#version 120
uniform float GrainSizeRecip;
uniform vec3 DarkColor;
uniform vec3 spread;
varying float LightIntensity;
varying vec3 MCposition;
void main() {
  float r = length(MCposition.xy) * GrainSizeRecip * 4.0;
  float ring = fract(r + 0.1 * sin(MCposition.z * 3.0));
  vec3 colour = DarkColor + spread * smoothstep(0.2, 0.8, ring) * 2.0;
  gl_FragColor = vec4(colour * LightIntensity, 1.0);
}
