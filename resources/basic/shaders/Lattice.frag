#version 120
uniform vec3 SurfaceColor;
uniform vec2 Scale;
uniform vec2 Threshold;
varying vec3 DiffuseColor;
varying vec3 SpecularColor;
varying vec2 TexCoord;
void main() {
  float ss = fract(TexCoord.s * Scale.s);
  float tt = fract(TexCoord.t * Scale.t);
  if ((ss > Threshold.s) && (tt > Threshold.t)) discard;
  gl_FragColor = vec4(SurfaceColor * DiffuseColor + SpecularColor, 1.0);
}
