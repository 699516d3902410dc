// ZOQ SDK: Physics members that take script arrays, and the math value types of the geometry.
#pragma once

namespace zoq_math_text {

// The shortest text that reads back as the same float.
inline std::string number(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

} // namespace zoq_math_text

// A vector of three floats. Operators work component by component; a vector times or divided by
// a float scales it.
class vector {
public:
    float x = 0, y = 0, z = 0;

    vector() = default;
    vector(float x_value, float y_value, float z_value = 0.0f) : x(x_value), y(y_value), z(z_value) {}

    vector& opAddAssign(const vector& other) { return set(x + other.x, y + other.y, z + other.z), *this; }
    vector& opSubAssign(const vector& other) { return set(x - other.x, y - other.y, z - other.z), *this; }
    vector& opMulAssign(float factor) { return set(x * factor, y * factor, z * factor), *this; }
    vector& opDivAssign(float divisor) { return set(x / divisor, y / divisor, z / divisor), *this; }
    bool opEquals(const vector& other) const { return x == other.x && y == other.y && z == other.z; }
    vector opAdd(const vector& other) const { return vector(x + other.x, y + other.y, z + other.z); }
    vector opSub(const vector& other) const { return vector(x - other.x, y - other.y, z - other.z); }
    vector opMul(const vector& other) const { return vector(x * other.x, y * other.y, z * other.z); }
    vector opDiv(const vector& other) const { return vector(x / other.x, y / other.y, z / other.z); }
    vector opMul(float factor) const { return vector(x * factor, y * factor, z * factor); }
    vector opDiv(float divisor) const { return vector(x / divisor, y / divisor, z / divisor); }
    vector& operator+=(const vector& other) { return opAddAssign(other); }
    vector& operator-=(const vector& other) { return opSubAssign(other); }
    vector& operator*=(float factor) { return opMulAssign(factor); }
    vector& operator/=(float divisor) { return opDivAssign(divisor); }
    bool operator==(const vector& other) const { return opEquals(other); }
    vector operator+(const vector& other) const { return opAdd(other); }
    vector operator-(const vector& other) const { return opSub(other); }
    vector operator*(const vector& other) const { return opMul(other); }
    vector operator/(const vector& other) const { return opDiv(other); }
    vector operator*(float factor) const { return opMul(factor); }
    vector operator/(float divisor) const { return opDiv(divisor); }

    void set(float x_value, float y_value, float z_value) { x = x_value, y = y_value, z = z_value; }
    void setToZero() { set(0, 0, 0); }
    float length_square() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(length_square()); }
    bool get_is_zero() const { return x == 0 && y == 0 && z == 0; }
    bool get_is_unit() const { return std::fabs(length_square() - 1.0f) < 1e-5f; }
    bool get_is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    float dot(const vector& other) const { return x * other.x + y * other.y + z * other.z; }
    vector cross(const vector& other) const {
        return vector(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    }
    // A zero vector stays as it is.
    void normalize() {
        const float size = length();
        if (size > 0) opDivAssign(size);
    }
    vector get_absolute() const { return vector(std::fabs(x), std::fabs(y), std::fabs(z)); }
    // The first axis (0 to 2) of the smallest or the largest component.
    int get_min_axis() const { return x <= y ? (x <= z ? 0 : 2) : (y <= z ? 1 : 2); }
    int get_max_axis() const { return x >= y ? (x >= z ? 0 : 2) : (y >= z ? 1 : 2); }
    float get_min_value() const { return std::fmin(x, std::fmin(y, z)); }
    float get_max_value() const { return std::fmax(x, std::fmax(y, z)); }
    float& opIndex(int index) {
        if (index < 0 || index > 2) zoq_raise("Index out of bounds");
        return index == 0 ? x : index == 1 ? y : z;
    }
    const float& opIndex(int index) const { return const_cast<vector*>(this)->opIndex(index); }
    float& operator[](int index) { return opIndex(index); }
    const float& operator[](int index) const { return opIndex(index); }
    // "(x, y, z)".
    string opImplConv() const {
        return string("(" + zoq_math_text::number(x) + ", " + zoq_math_text::number(y) + ", " +
                      zoq_math_text::number(z) + ")");
    }
    operator string() const { return opImplConv(); }
};

// A complex number r + i·j of floats.
class complex {
public:
    float r = 0, i = 0;

    complex() = default;
    complex(float real) : r(real) {}
    complex(float real, float imaginary) : r(real), i(imaginary) {}

    complex& opAddAssign(const complex& other) { return *this = opAdd(other); }
    complex& opSubAssign(const complex& other) { return *this = opSub(other); }
    complex& opMulAssign(const complex& other) { return *this = opMul(other); }
    complex& opDivAssign(const complex& other) { return *this = opDiv(other); }
    bool opEquals(const complex& other) const { return r == other.r && i == other.i; }
    complex opAdd(const complex& other) const { return complex(r + other.r, i + other.i); }
    complex opSub(const complex& other) const { return complex(r - other.r, i - other.i); }
    complex opMul(const complex& other) const { return complex(r * other.r - i * other.i, r * other.i + i * other.r); }
    complex opDiv(const complex& other) const {
        const float divisor = other.r * other.r + other.i * other.i;
        return complex((r * other.r + i * other.i) / divisor, (i * other.r - r * other.i) / divisor);
    }
    complex& operator+=(const complex& other) { return opAddAssign(other); }
    complex& operator-=(const complex& other) { return opSubAssign(other); }
    complex& operator*=(const complex& other) { return opMulAssign(other); }
    complex& operator/=(const complex& other) { return opDivAssign(other); }
    bool operator==(const complex& other) const { return opEquals(other); }
    complex operator+(const complex& other) const { return opAdd(other); }
    complex operator-(const complex& other) const { return opSub(other); }
    complex operator*(const complex& other) const { return opMul(other); }
    complex operator/(const complex& other) const { return opDiv(other); }

    float abs() const { return std::sqrt(r * r + i * i); }
    complex get_ri() const { return *this; }
    complex get_ir() const { return complex(i, r); }
    void set_ri(const complex& other) { *this = other; }
    void set_ir(const complex& other) { r = other.i, i = other.r; }
};

// A 3 by 3 matrix of floats, kept as its rows; a new matrix is all zero.
class matrix3x3 {
public:
    matrix3x3() = default;
    explicit matrix3x3(float value) { rows_[0] = rows_[1] = rows_[2] = vector(value, value, value); }
    matrix3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
        set(a1, a2, a3, b1, b2, b3, c1, c2, c3);
    }
    void set(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
        rows_[0] = vector(a1, a2, a3), rows_[1] = vector(b1, b2, b3), rows_[2] = vector(c1, c2, c3);
    }
    void set_to_zero() { *this = matrix3x3(); }
    void set_to_identity() { set(1, 0, 0, 0, 1, 0, 0, 0, 1); }
    vector get_row(int i) const { return rows_[checked(i)]; }
    vector get_column(int i) const {
        const int c = checked(i);
        return vector(rows_[0][c], rows_[1][c], rows_[2][c]);
    }
    vector opIndex(int row) const { return get_row(row); }
    vector operator[](int row) const { return get_row(row); }
    matrix3x3 get_transpose() const { return from_rows(get_column(0), get_column(1), get_column(2)); }
    float get_determinant() const { return rows_[0].dot(rows_[1].cross(rows_[2])); }
    float get_trace() const { return rows_[0].x + rows_[1].y + rows_[2].z; }
    // The adjugate over the determinant; a matrix without an inverse raises.
    matrix3x3 get_inverse() const { return get_inverse(get_determinant()); }
    matrix3x3 get_inverse(float determinant) const {
        if (determinant == 0) zoq_raise("the matrix has no inverse");
        const matrix3x3 adjugate =
            from_rows(rows_[1].cross(rows_[2]), rows_[2].cross(rows_[0]), rows_[0].cross(rows_[1])).get_transpose();
        return adjugate.opMul(1.0f / determinant);
    }
    matrix3x3 get_absolute() const {
        return from_rows(rows_[0].get_absolute(), rows_[1].get_absolute(), rows_[2].get_absolute());
    }
    matrix3x3 opAdd(const matrix3x3& m) const {
        return from_rows(rows_[0] + m.rows_[0], rows_[1] + m.rows_[1], rows_[2] + m.rows_[2]);
    }
    matrix3x3 opAddAssign(const matrix3x3& m) { return *this = opAdd(m); }
    matrix3x3 opSub(const matrix3x3& m) const {
        return from_rows(rows_[0] - m.rows_[0], rows_[1] - m.rows_[1], rows_[2] - m.rows_[2]);
    }
    matrix3x3 opSubAssign(const matrix3x3& m) { return *this = opSub(m); }
    matrix3x3 opNeg() const { return opMul(-1.0f); }
    matrix3x3 opMul(const matrix3x3& m) const {
        const matrix3x3 columns = m.get_transpose();
        matrix3x3 product;
        for (int r = 0; r < 3; ++r)
            product.rows_[r] =
                vector(rows_[r].dot(columns.rows_[0]), rows_[r].dot(columns.rows_[1]), rows_[r].dot(columns.rows_[2]));
        return product;
    }
    matrix3x3 opMul(float value) const { return from_rows(rows_[0] * value, rows_[1] * value, rows_[2] * value); }
    matrix3x3 opMulR(float value) const { return opMul(value); }
    matrix3x3 opMulAssign(float value) { return *this = opMul(value); }
    vector opMul(const vector& v) const { return vector(rows_[0].dot(v), rows_[1].dot(v), rows_[2].dot(v)); }
    bool opEquals(const matrix3x3& m) const {
        return rows_[0] == m.rows_[0] && rows_[1] == m.rows_[1] && rows_[2] == m.rows_[2];
    }
    matrix3x3 operator+(const matrix3x3& m) const { return opAdd(m); }
    matrix3x3 operator-(const matrix3x3& m) const { return opSub(m); }
    matrix3x3 operator-() const { return opNeg(); }
    matrix3x3 operator*(const matrix3x3& m) const { return opMul(m); }
    matrix3x3 operator*(float value) const { return opMul(value); }
    vector operator*(const vector& v) const { return opMul(v); }
    friend matrix3x3 operator*(float value, const matrix3x3& m) { return m.opMul(value); }
    matrix3x3& operator+=(const matrix3x3& m) { return *this = opAdd(m); }
    matrix3x3& operator-=(const matrix3x3& m) { return *this = opSub(m); }
    matrix3x3& operator*=(float value) { return *this = opMul(value); }
    bool operator==(const matrix3x3& m) const { return opEquals(m); }
    // "((a1, a2, a3), (b1, b2, b3), (c1, c2, c3))".
    string opImplConv() const {
        return string("(" + rows_[0].opImplConv().str() + ", " + rows_[1].opImplConv().str() + ", " +
                      rows_[2].opImplConv().str() + ")");
    }
    operator string() const { return opImplConv(); }

private:
    vector rows_[3];

    static int checked(int index) {
        if (index < 0 || index > 2) zoq_raise("Index out of bounds");
        return index;
    }
    static matrix3x3 from_rows(const vector& a, const vector& b, const vector& c) {
        matrix3x3 m;
        m.rows_[0] = a, m.rows_[1] = b, m.rows_[2] = c;
        return m;
    }
};

// A quaternion x·i + y·j + z·k + w; rotations are unit quaternions. A new quaternion is zero.
class quaternion {
public:
    float x = 0, y = 0, z = 0, w = 0;

    quaternion() = default;
    quaternion(float x_value, float y_value, float z_value, float w_value)
        : x(x_value), y(y_value), z(z_value), w(w_value) {}

    quaternion opAdd(const quaternion& q) const { return quaternion(x + q.x, y + q.y, z + q.z, w + q.w); }
    quaternion opAddAssign(const quaternion& q) { return *this = opAdd(q); }
    quaternion opSub(const quaternion& q) const { return quaternion(x - q.x, y - q.y, z - q.z, w - q.w); }
    quaternion opSubAssign(const quaternion& q) { return *this = opSub(q); }
    // The Hamilton product: this rotation after `q`.
    quaternion opMul(const quaternion& q) const {
        const vector v = get_v(), u = q.get_v();
        const vector part = u * w + v * q.w + v.cross(u);
        return quaternion(part.x, part.y, part.z, w * q.w - v.dot(u));
    }
    quaternion opMul(float value) const { return quaternion(x * value, y * value, z * value, w * value); }
    bool opEquals(const quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    quaternion operator+(const quaternion& q) const { return opAdd(q); }
    quaternion operator-(const quaternion& q) const { return opSub(q); }
    quaternion operator*(const quaternion& q) const { return opMul(q); }
    quaternion operator*(float value) const { return opMul(value); }
    quaternion& operator+=(const quaternion& q) { return *this = opAdd(q); }
    quaternion& operator-=(const quaternion& q) { return *this = opSub(q); }
    bool operator==(const quaternion& q) const { return opEquals(q); }

    void set(float x_value, float y_value, float z_value, float w_value) {
        *this = quaternion(x_value, y_value, z_value, w_value);
    }
    void set_to_zero() { *this = quaternion(); }
    void set_to_identity() { *this = quaternion(0, 0, 0, 1); }
    float length_square() const { return x * x + y * y + z * z + w * w; }
    float length() const { return std::sqrt(length_square()); }
    bool get_is_unit() const { return std::fabs(length_square() - 1.0f) < 1e-5f; }
    bool get_is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    // A rotation: finite and of unit length.
    bool get_is_valid() const { return get_is_finite() && get_is_unit(); }
    float dot(const quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    // A zero quaternion stays as it is.
    void normalize() {
        const float size = length();
        if (size > 0) *this = opMul(1.0f / size);
    }
    void inverse() { *this = get_inversed(); }
    vector get_v() const { return vector(x, y, z); }
    quaternion get_unit() const {
        quaternion unit = *this;
        unit.normalize();
        return unit;
    }
    quaternion get_conjugate() const { return quaternion(-x, -y, -z, w); }
    quaternion get_inversed() const {
        const float size = length_square();
        if (size == 0) zoq_raise("the quaternion has no inverse");
        return get_conjugate().opMul(1.0f / size);
    }
    // The angle in radians and the unit axis of the rotation; the x axis for no rotation.
    void get_rotation_angle_axis(float& angle, vector& axis) const {
        const quaternion unit = get_unit();
        angle = 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, unit.w)));
        axis = unit.get_v();
        if (axis.length_square() < 1e-12f)
            axis = vector(1, 0, 0);
        else
            axis.normalize();
    }
    matrix3x3 get_matrix() const {
        const float s = length_square() > 0 ? 2.0f / length_square() : 0.0f;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float wx = w * xs, wy = w * ys, wz = w * zs, xx = x * xs, xy = x * ys, xz = x * zs, yy = y * ys,
                    yz = y * zs, zz = z * zs;
        return matrix3x3(1 - (yy + zz), xy - wz, xz + wy, xy + wz, 1 - (xx + zz), yz - wx, xz - wy, yz + wx,
                         1 - (xx + yy));
    }
    // "(x, y, z, w)".
    string opImplConv() const {
        return string("(" + zoq_math_text::number(x) + ", " + zoq_math_text::number(y) + ", " +
                      zoq_math_text::number(z) + ", " + zoq_math_text::number(w) + ")");
    }
    operator string() const { return opImplConv(); }
};

inline matrix3x3 get_IDENTITY_MATRIX() { return matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1); }
inline quaternion get_IDENTITY_QUATERNION() { return quaternion(0, 0, 0, 1); }
// The rotation about x by angle_x, then about y, then about z (radians).
inline quaternion quaternion_from_euler_angles(float angle_x, float angle_y, float angle_z) {
    const auto about = [](float angle, int axis) {
        vector v;
        v[axis] = std::sin(angle / 2);
        return quaternion(v.x, v.y, v.z, std::cos(angle / 2));
    };
    return about(angle_z, 2) * about(angle_y, 1) * about(angle_x, 0);
}
inline quaternion quaternion_from_euler_angles(const vector& angles) {
    return quaternion_from_euler_angles(angles.x, angles.y, angles.z);
}
// The rotation a fraction t of the way from q1 to q2 along the shorter arc.
inline quaternion quaternion_slerp(const quaternion& q1, const quaternion& q2, float t) {
    float cosine = q1.dot(q2);
    const float sign = cosine < 0 ? -1.0f : 1.0f;
    cosine *= sign;
    if (1 - cosine < 1e-6f) return q1 * (1 - t) + q2 * (sign * t);
    const float theta = std::acos(cosine), sine = std::sin(theta);
    return q1 * (std::sin((1 - t) * theta) / sine) + q2 * (sign * std::sin(t * theta) / sine);
}
