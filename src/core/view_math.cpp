/*
 * Builds and applies the view's 4 x 4 transforms in plain double arithmetic, with no GL calls. The
 * builders start from the identity and overwrite only the entries that differ. Points pass through
 * modelview, projection, the divide by w and the viewport in project_point, and unproject_point
 * runs the same chain backwards through one inverted product. The functions share no state.
 */
#include "core/view_math.h"

#include <cmath>
#include <utility>

namespace {
constexpr double kDegree = 0.017453292519943295;

// A zero vector stays as it is, which avoids dividing by zero; callers that need a direction test
// for it themselves.
void normalise(double v[3]) {
  double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (n > 0) {
    v[0] /= n;
    v[1] /= n;
    v[2] /= n;
  }
}

// The result is written while the operands are still being read, so out must be a different array
// from a and b. The same holds for out and in of transform.
void cross(double out[3], const double a[3], const double b[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void transform(double out[4], const Mat4& m, const double in[4]) {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}
}  // namespace

Mat4 mat_identity() { return Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The product applies b to a point first and then a. It is built in a local, so the result may be
// assigned back to either operand.
Mat4 mat_multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = s;
    }
  return out;
}

// Fills the upper 3 x 3 block from the axis and angle formula. With 90 degrees about z, c is 0 and
// s is 1, so m[1] is 1 and m[4] is -1: the x axis turns onto the y axis.
Mat4 mat_rotation(double degrees, double x, double y, double z) {
  double v[3] = {x, y, z};
  double n = std::sqrt(x * x + y * y + z * z);
  if (n == 0) return mat_identity();
  normalise(v);
  double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree), t = 1 - c;
  Mat4 m = mat_identity();
  m[0] = v[0] * v[0] * t + c;
  m[1] = v[1] * v[0] * t + v[2] * s;
  m[2] = v[0] * v[2] * t - v[1] * s;
  m[4] = v[0] * v[1] * t - v[2] * s;
  m[5] = v[1] * v[1] * t + c;
  m[6] = v[1] * v[2] * t + v[0] * s;
  m[8] = v[0] * v[2] * t + v[1] * s;
  m[9] = v[1] * v[2] * t - v[0] * s;
  m[10] = v[2] * v[2] * t + c;
  return m;
}

Mat4 mat_translation(double x, double y, double z) {
  Mat4 m = mat_identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

Mat4 mat_scaling(double x, double y, double z) {
  Mat4 m = mat_identity();
  m[0] = x;
  m[5] = y;
  m[10] = z;
  return m;
}

bool mat_lookat(Mat4& out, const double eye[3], const double centre[3], const double up[3]) {
  double f[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  if (f[0] == 0 && f[1] == 0 && f[2] == 0) return false;
  normalise(f);
  double u[3] = {up[0], up[1], up[2]}, s[3], uu[3];
  cross(s, f, u);
  // The length of s is that of up times the sine of its angle to f, so this also catches a zero up
  // vector.
  if (std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) < 1e-12) return false;
  normalise(s);
  // s and f are perpendicular unit vectors, so uu needs no normalising.
  cross(uu, s, f);
  Mat4 m = mat_identity();
  m[0] = s[0];
  m[4] = s[1];
  m[8] = s[2];
  m[1] = uu[0];
  m[5] = uu[1];
  m[9] = uu[2];
  m[2] = -f[0];
  m[6] = -f[1];
  m[10] = -f[2];
  // The translation acts first and brings the eye to the origin, then the rows s, uu and -f turn
  // the view so that it looks down negative z.
  out = mat_multiply(m, mat_translation(-eye[0], -eye[1], -eye[2]));
  return true;
}

Mat4 mat_perspective(double fovy_degrees, double aspect, double znear, double zfar) {
  double radians = fovy_degrees / 2 * kDegree;
  double dz = zfar - znear, sine = std::sin(radians);
  if (dz == 0 || sine == 0 || aspect == 0) return mat_identity();  // as GLU: the call is ignored
  double cotangent = std::cos(radians) / sine;
  Mat4 m = mat_identity();
  m[0] = cotangent / aspect;
  m[5] = cotangent;
  // With znear 1 and zfar 3, m[10] is -2 and m[14] is -3. A point at z = -1 gets depth -1 with w
  // 1, one at z = -3 gets 3 with w 3, so the planes land on -1 and 1.
  m[10] = -(zfar + znear) / dz;
  m[11] = -1;
  m[14] = -2 * znear * zfar / dz;
  m[15] = 0;
  return m;
}

Mat4 mat_ortho(double left, double right, double bottom, double top, double znear, double zfar) {
  Mat4 m = mat_identity();
  // A box without extent in some direction would divide by zero, so it gives the identity.
  if (right == left || top == bottom || zfar == znear) return m;
  m[0] = 2 / (right - left);
  m[5] = 2 / (top - bottom);
  m[10] = -2 / (zfar - znear);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(zfar + znear) / (zfar - znear);
  return m;
}

bool mat_invert(const Mat4& m, Mat4& out) {
  // Gauss-Jordan elimination with partial pivoting on a row-major copy.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[4 * c + r];
      a[r][c + 4] = r == c ? 1 : 0;
    }
  // Clears each column above and below the pivot, so no back substitution is needed and the right
  // half ends as the inverse.
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-300) return false;
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
    // p, like f below, is read before its loop because the loop overwrites that very entry.
    double p = a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] /= p;
    for (int r = 0; r < 4; ++r)
      if (r != col) {
        double f = a[r][col];
        if (f != 0)
          for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
      }
  }
  // out is written only after success, so it keeps its value on failure and may be the same matrix
  // as m.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[4 * c + r] = a[r][c + 4];
  return true;
}

bool project_point(double out[3], const double object[3], const Mat4& modelview, const Mat4& projection,
                   const int viewport[4]) {
  double in[4] = {object[0], object[1], object[2], 1}, eye[4], clip[4];
  transform(eye, modelview, in);
  transform(clip, projection, eye);
  if (clip[3] == 0) return false;
  // Brings -1..1 to 0..1. With a viewport 800 wide starting at 0, an x of 0.5 becomes 0.75 and
  // lands on pixel 600.
  for (int k = 0; k < 3; ++k) clip[k] = clip[k] / clip[3] * 0.5 + 0.5;
  out[0] = clip[0] * viewport[2] + viewport[0];
  out[1] = clip[1] * viewport[3] + viewport[1];
  out[2] = clip[2];
  return true;
}

bool unproject_point(double out[3], const double window[3], const Mat4& modelview, const Mat4& projection,
                     const int viewport[4]) {
  Mat4 inverse;
  if (!mat_invert(mat_multiply(projection, modelview), inverse)) return false;
  if (viewport[2] == 0 || viewport[3] == 0) return false;
  // Undoes the viewport and the 0..1 scaling; a window depth of 0 becomes -1, the near plane, and
  // 1 the far plane.
  double in[4] = {(window[0] - viewport[0]) / viewport[2] * 2 - 1, (window[1] - viewport[1]) / viewport[3] * 2 - 1,
                  window[2] * 2 - 1, 1};
  double obj[4];
  transform(obj, inverse, in);
  if (obj[3] == 0) return false;
  for (int k = 0; k < 3; ++k) out[k] = obj[k] / obj[3];
  return true;
}
