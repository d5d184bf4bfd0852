#version 120
uniform sampler3D Noise;
uniform vec3 LightWoodColor;
uniform vec3 DarkWoodColor;
uniform float RingFreq;
uniform vec3 NoiseScale;
uniform float Noisiness;
uniform float GrainThreshold;
uniform float LightGrains;
uniform float GrainScale;
varying float LightIntensity;
varying vec3 MCposition;
void main() {
  vec3 noisevec = vec3(texture3D(Noise, MCposition * NoiseScale) * Noisiness);
  vec3 location = MCposition + noisevec;
  float dist = length(location.xz) * RingFreq;
  float r = fract(dist + noisevec.x + noisevec.y + noisevec.z) * 2.0;
  if (r > 1.0) r = 2.0 - r;
  vec3 colour = mix(LightWoodColor, DarkWoodColor, r);
  r = fract((MCposition.x + MCposition.z) * GrainScale + 0.5);
  noisevec[2] *= r;
  if (r < GrainThreshold) colour += LightWoodColor * LightGrains * noisevec[2];
  else colour -= LightWoodColor * LightGrains * noisevec[2];
  gl_FragColor = vec4(colour * LightIntensity, 1.0);
}
