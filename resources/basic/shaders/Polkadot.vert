// Dots in a 3-D lattice of object space, lit with a specular highlight.
#version 120
uniform vec3 LightPosition;
uniform float SpecularContribution;
varying vec3 MCposition;
varying float LightIntensity;
void main() {
  vec3 ecPos = vec3(gl_ModelViewMatrix * gl_Vertex);
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  vec3 lightVec = normalize(LightPosition - ecPos);
  vec3 reflectVec = reflect(-lightVec, tnorm);
  float spec = pow(max(dot(reflectVec, normalize(-ecPos)), 0.0), 16.0);
  float diffuse = max(dot(lightVec, tnorm), 0.0);
  LightIntensity = (1.0 - SpecularContribution) * diffuse + SpecularContribution * spec + 0.15;
  MCposition = vec3(gl_Vertex);
  gl_Position = ftransform();
}
