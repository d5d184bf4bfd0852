#version 120
uniform sampler3D NoiseVolume;
uniform float NoiseScale;
uniform float Noise;
uniform vec3 Color1;
uniform vec3 Color2;
varying float LightIntensity;
varying vec3 MCposition;
void main() {
  vec4 n = texture3D(NoiseVolume, MCposition * NoiseScale);
  float sum = abs(n.r - 0.25) + abs(n.g - 0.125) + abs(n.b - 0.0625) + abs(n.a - 0.03125) + Noise;
  sum = clamp(sum * 4.0, 0.0, 1.0);
  gl_FragColor = vec4(mix(Color1, Color2, sum) * LightIntensity, 1.0);
}
