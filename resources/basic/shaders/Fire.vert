// Flames: the noise volume, sampled at the object position, mixes two colours.
#version 120
uniform vec3 LightPosition;
uniform float Scale;
uniform vec3 Offset;
varying float LightIntensity;
varying vec3 MCposition;
void main() {
  vec3 ecPos = vec3(gl_ModelViewMatrix * gl_Vertex);
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  LightIntensity = max(dot(normalize(LightPosition - ecPos), tnorm), 0.0) * 0.8 + 0.2;
  MCposition = vec3(gl_Vertex) * Scale + Offset;
  gl_Position = ftransform();
}
