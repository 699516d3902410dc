// ZOQ SDK: the math value types of the physics geometry.
#pragma once

namespace zoq_math_text {

// The shortest text that reads back as the same float.
inline std::string number(float value) {
    // The longest shortest-form float, such as "-1.1754944e-38", is far below 32 characters, so
    // the conversion can't run out of room and its error code isn't checked.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the end pointer sets the length. Whole values carry
    // no decimal point: 1.0f gives "1".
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

    // The three sums are worked out before set stores any of them, so a vector may be added to
    // itself.
    vector& opAddAssign(const vector& other) { return set(x + other.x, y + other.y, z + other.z), *this; }
    vector& opSubAssign(const vector& other) { return set(x - other.x, y - other.y, z - other.z), *this; }
    vector& opMulAssign(float factor) { return set(x * factor, y * factor, z * factor), *this; }
    // The divisor comes by value, so v /= v.x divides all three components by the old x. Zero
    // isn't checked for here.
    vector& opDivAssign(float divisor) { return set(x / divisor, y / divisor, z / divisor), *this; }
    bool opEquals(const vector& other) const { return x == other.x && y == other.y && z == other.z; }
    vector opAdd(const vector& other) const { return vector(x + other.x, y + other.y, z + other.z); }
    vector opSub(const vector& other) const { return vector(x - other.x, y - other.y, z - other.z); }
    // A product per component, not a dot or cross product: (1, 2, 3) * (4, 5, 6) gives (4, 10,
    // 18).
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
    // An exact test: a tiny component left over from rounding makes this false, while -0 still
    // counts as zero.
    bool get_is_zero() const { return x == 0 && y == 0 && z == 0; }
    // The tolerance applies to the squared length, which saves the root; the length itself may be
    // off by about 5e-6. A NaN component gives false.
    bool get_is_unit() const { return std::fabs(length_square() - 1.0f) < 1e-5f; }
    bool get_is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    float dot(const vector& other) const { return x * other.x + y * other.y + z * other.z; }
    // The order of the operands matters, since swapping them negates the result: (1, 0, 0) cross
    // (0, 1, 0) is (0, 0, 1).
    vector cross(const vector& other) const {
        return vector(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    }
    // A zero vector stays as it is.
    void normalize() {
        const float size = length();
        // The comparison is also false for a NaN length, so such a vector is left alone too.
        // Otherwise (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
        if (size > 0) opDivAssign(size);
    }
    vector get_absolute() const { return vector(std::fabs(x), std::fabs(y), std::fabs(z)); }
    // The first axis (0 to 2) of the smallest or the largest component.
    int get_min_axis() const { return x <= y ? (x <= z ? 0 : 2) : (y <= z ? 1 : 2); }
    // The >= comparisons settle ties in favour of the lower axis: (2, 5, 5) gives 1.
    int get_max_axis() const { return x >= y ? (x >= z ? 0 : 2) : (y >= z ? 1 : 2); }
    // fmin passes over a NaN operand, so the result is NaN only when all three components are.
    float get_min_value() const { return std::fmin(x, std::fmin(y, z)); }
    float get_max_value() const { return std::fmax(x, std::fmax(y, z)); }
    // Hands out a reference into this vector, so v[axis] = value writes the component. The code
    // that loops over axes 0 to 2 relies on this.
    float& opIndex(int index) {
        if (index < 0 || index > 2) zoq_raise("Index out of bounds");
        return index == 0 ? x : index == 1 ? y : z;
    }
    // The cast only reuses the bounds check of the overload above, which changes nothing itself;
    // the reference goes out as const again.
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
    // Not explicit, so a plain float works as the right operand: c * 2.0f becomes c * complex(2,
    // 0). The operators are members, so a float on the left doesn't convert.
    complex(float real) : r(real) {}
    complex(float real, float imaginary) : r(real), i(imaginary) {}

    complex& opAddAssign(const complex& other) { return *this = opAdd(other); }
    complex& opSubAssign(const complex& other) { return *this = opSub(other); }
    // opMul builds its result in a new object before the assignment, so c *= c reads the old parts
    // throughout.
    complex& opMulAssign(const complex& other) { return *this = opMul(other); }
    complex& opDivAssign(const complex& other) { return *this = opDiv(other); }
    bool opEquals(const complex& other) const { return r == other.r && i == other.i; }
    complex opAdd(const complex& other) const { return complex(r + other.r, i + other.i); }
    complex opSub(const complex& other) const { return complex(r - other.r, i - other.i); }
    // With i·i = -1, (1 + 2i) * (3 + 4i) gives 3 - 8 = -5 for the real part and 4 + 6 = 10 for the
    // imaginary part.
    complex opMul(const complex& other) const { return complex(r * other.r - i * other.i, r * other.i + i * other.r); }
    complex opDiv(const complex& other) const {
        // Multiplying both sides by the conjugate of other leaves its squared size as a real
        // divisor. For (-5 + 10i) / (3 + 4i) that is 25, and the result is 25/25 + (50/25)i = 1 +
        // 2i.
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
    // The parts in swapped order: 3 + 4i reads as 4 + 3i. This isn't the conjugate, as no sign
    // changes.
    complex get_ir() const { return complex(i, r); }
    void set_ri(const complex& other) { *this = other; }
    void set_ir(const complex& other) { r = other.i, i = other.r; }
};

// A 3 by 3 matrix of floats, kept as its rows; a new matrix is all zero.
class matrix3x3 {
public:
    matrix3x3() = default;
    // Puts the value in all nine elements, so matrix3x3(1) isn't the identity; set_to_identity
    // gives that. Being explicit, it keeps a float from turning into a matrix unnoticed.
    explicit matrix3x3(float value) { rows_[0] = rows_[1] = rows_[2] = vector(value, value, value); }
    matrix3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
        set(a1, a2, a3, b1, b2, b3, c1, c2, c3);
    }
    void set(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
        rows_[0] = vector(a1, a2, a3), rows_[1] = vector(b1, b2, b3), rows_[2] = vector(c1, c2, c3);
    }
    void set_to_zero() { *this = matrix3x3(); }
    void set_to_identity() { set(1, 0, 0, 0, 1, 0, 0, 0, 1); }
    // Returns a copy of the row. Writing to m[0][1] therefore changes only that copy; elements are
    // changed through set.
    vector get_row(int i) const { return rows_[checked(i)]; }
    vector get_column(int i) const {
        // Checked once up front, so a bad column raises before a row is read.
        const int c = checked(i);
        return vector(rows_[0][c], rows_[1][c], rows_[2][c]);
    }
    vector opIndex(int row) const { return get_row(row); }
    vector operator[](int row) const { return get_row(row); }
    matrix3x3 get_transpose() const { return from_rows(get_column(0), get_column(1), get_column(2)); }
    // The triple product a·(b×c) of the rows. For a diagonal of 2, 3, 4 the cross product is (12,
    // 0, 0) and the determinant 24.
    float get_determinant() const { return rows_[0].dot(rows_[1].cross(rows_[2])); }
    float get_trace() const { return rows_[0].x + rows_[1].y + rows_[2].z; }
    // The adjugate over the determinant; a matrix without an inverse raises.
    matrix3x3 get_inverse() const { return get_inverse(get_determinant()); }
    // Takes a determinant the caller has already worked out. It must belong to this matrix, as the
    // result is scaled by it unchecked. Only an exact zero raises, so a nearly singular matrix
    // still yields very large elements.
    matrix3x3 get_inverse(float determinant) const {
        if (determinant == 0) zoq_raise("the matrix has no inverse");
        // The cross products of the row pairs are the rows of the cofactor matrix, and transposing
        // that gives the adjugate. A diagonal of 2, 3, 4 gives 12, 8, 6, which over 24 becomes
        // 1/2, 1/3, 1/4.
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
    // Returns a copy, unlike operator+=, which returns a reference: a further change chained to
    // this result doesn't reach the matrix.
    matrix3x3 opAddAssign(const matrix3x3& m) { return *this = opAdd(m); }
    matrix3x3 opSub(const matrix3x3& m) const {
        return from_rows(rows_[0] - m.rows_[0], rows_[1] - m.rows_[1], rows_[2] - m.rows_[2]);
    }
    matrix3x3 opSubAssign(const matrix3x3& m) { return *this = opSub(m); }
    matrix3x3 opNeg() const { return opMul(-1.0f); }
    matrix3x3 opMul(const matrix3x3& m) const {
        // Turning the columns of m into rows lets each element be a dot product of two vectors.
        // The product is built apart from both operands, so a matrix may be multiplied by itself.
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
    // Treats v as a column, so (a * b) * v applies b first and then a, apart from rounding.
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
    // A friend rather than a member, so that the float can stand on the left.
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

    // Returns the index it has checked, so it can stand directly inside a subscript.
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
        // With the vector parts v and u, the product has the vector part w·u + q.w·v + v×u and the
        // scalar part w·q.w - v·u. For i * j that is (0, 0, 1) and 0, which is k; j * i gives -k,
        // because the cross product changes sign.
        const vector v = get_v(), u = q.get_v();
        const vector part = u * w + v * q.w + v.cross(u);
        return quaternion(part.x, part.y, part.z, w * q.w - v.dot(u));
    }
    quaternion opMul(float value) const { return quaternion(x * value, y * value, z * value, w * value); }
    // Compares components, not rotations: q and -q turn a point the same way but aren't equal
    // here.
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
    // Only w is 1, which stands for no rotation; the default constructor leaves w at 0 instead.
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
        // Skipping a length of zero avoids a division by zero. get_unit works through this method,
        // so it returns a zero quaternion unchanged.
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
    // Dividing the conjugate by the squared length makes this right for quaternions that aren't of
    // unit length: (0, 0, 0, 2) gives (0, 0, 0, 2) / 4 = (0, 0, 0, 0.5). For a unit quaternion it
    // equals the conjugate.
    quaternion get_inversed() const {
        const float size = length_square();
        if (size == 0) zoq_raise("the quaternion has no inverse");
        return get_conjugate().opMul(1.0f / size);
    }
    // The angle in radians and the unit axis of the rotation; the x axis for no rotation.
    void get_rotation_angle_axis(float& angle, vector& axis) const {
        const quaternion unit = get_unit();
        // w is the cosine of half the angle. Rounding can push it slightly past 1, where acos
        // would give NaN, hence the clamp. The angle lies between 0 and 2π; w = 0 gives π.
        angle = 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, unit.w)));
        axis = unit.get_v();
        // The limit is on the squared length, so a vector part shorter than 1e-6 counts as having
        // no usable direction.
        if (axis.length_square() < 1e-12f)
            axis = vector(1, 0, 0);
        else
            axis.normalize();
    }
    matrix3x3 get_matrix() const {
        // Dividing by the squared length lets a quaternion of another length give the same matrix
        // as its unit form: (0, 0, 1, 1) has s = 1 and yields the rows (0, -1, 0), (1, 0, 0), (0,
        // 0, 1), a quarter turn about z. A zero quaternion gets s = 0 and yields the identity.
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
    // A turn about one axis holds the sine of half the angle on that axis and the cosine in w. A
    // quarter turn about z is about (0, 0, 0.7071, 0.7071).
    const auto about = [](float angle, int axis) {
        vector v;
        v[axis] = std::sin(angle / 2);
        return quaternion(v.x, v.y, v.z, std::cos(angle / 2));
    };
    // In a product the right factor acts first, so x stands last. Another order would give a
    // different rotation.
    return about(angle_z, 2) * about(angle_y, 1) * about(angle_x, 0);
}
inline quaternion quaternion_from_euler_angles(const vector& angles) {
    return quaternion_from_euler_angles(angles.x, angles.y, angles.z);
}
// The rotation a fraction t of the way from q1 to q2 along the shorter arc.
inline quaternion quaternion_slerp(const quaternion& q1, const quaternion& q2, float t) {
    // For unit quaternions the dot product is the cosine of the angle between them. If it is
    // negative, the negated q2 is nearer and stands for the same rotation, so the sign is folded
    // into its weight. At t = 1 the result may thus be -q2.
    float cosine = q1.dot(q2);
    const float sign = cosine < 0 ? -1.0f : 1.0f;
    cosine *= sign;
    // Nearly equal inputs make the sine below almost zero, so a linear blend replaces the
    // division. This also catches a cosine that rounding has pushed above 1, which acos couldn't
    // take.
    if (1 - cosine < 1e-6f) return q1 * (1 - t) + q2 * (sign * t);
    const float theta = std::acos(cosine), sine = std::sin(theta);
    // Halfway from the identity to a half turn about z, (0, 0, 1, 0), theta is π/2 and both
    // weights are about 0.7071, which gives a quarter turn.
    return q1 * (std::sin((1 - t) * theta) / sine) + q2 * (sign * std::sin(t * theta) / sine);
}

// A position with an orientation: a point p maps to orientation·p + position.
class physics_transform {
public:
    physics_transform() = default;
    // The matrix must be a pure rotation, because from_matrix has no place for scale or shear.
    physics_transform(const vector& position, const matrix3x3& orientation)
        : position_(position), orientation_(from_matrix(orientation)) {}
    // Keeps the quaternion as given, without normalizing it; get_is_valid tells whether it has
    // unit length.
    physics_transform(const vector& position, const quaternion& orientation)
        : position_(position), orientation_(orientation) {}

    vector get_position() const { return position_; }
    quaternion get_orientation() const { return orientation_; }
    void set_position(const vector& position) { position_ = position; }
    void set_orientation(const quaternion& orientation) { orientation_ = orientation; }
    void set_to_identity() { *this = physics_transform(); }
    physics_transform get_inverse() const {
        const quaternion inverse = orientation_.get_inversed();
        // Solving p' = R·p + t for p gives R⁻¹·p' - R⁻¹·t, so the negated position has to be
        // rotated as well. With a quarter turn about z and the position (1, 0, 0), the inverse has
        // the position (0, 1, 0). A zero orientation raises in get_inversed.
        return physics_transform(inverse.get_matrix() * (vector() - position_), inverse);
    }
    bool get_is_valid() const { return position_.get_is_finite() && orientation_.get_is_valid(); }
    // The 4 by 4 matrix in column order.
    zoq_handle<zoq_array<float>> get_opengl_matrix() const {
        const matrix3x3 m = orientation_.get_matrix();
        auto result = zoq_make_handle<zoq_array<float>>();
        for (int column = 0; column < 3; ++column) {
            // The inner loop runs over rows, so a whole column is written before the next. Each
            // rotation column ends in 0, and the position fills elements 12 to 14, followed by a
            // 1.
            for (int row = 0; row < 3; ++row) result->insert_last(m.get_row(row)[column]);
            result->insert_last(0.0f);
        }
        for (int axis = 0; axis < 3; ++axis) result->insert_last(position_[axis]);
        result->insert_last(1.0f);
        return result;
    }
    void set_from_opengl_matrix(const zoq_handle<zoq_array<float>>& matrix) {
        // Checked before any element is read; a null handle raises as well.
        if (!matrix || matrix->length() != 16) zoq_raise("an OpenGL matrix has 16 elements");
        const zoq_array<float>& m = *matrix;
        position_ = vector(m[12], m[13], m[14]);
        // The array holds columns but the constructor takes rows, so row 0 comes from elements 0,
        // 4 and 8. Elements 3, 7, 11 and 15 are ignored.
        orientation_ = from_matrix(matrix3x3(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]));
    }
    bool opEquals(const physics_transform& other) const {
        return position_ == other.position_ && orientation_ == other.orientation_;
    }
    physics_transform opMul(const physics_transform& other) const {
        // The result applies other first: a·(b·p) = Ra·Rb·p + (Ra·tb + ta). The new position is
        // therefore the other position mapped as a point by this transform.
        return physics_transform(opMul(other.position_), orientation_ * other.orientation_);
    }
    // Converts the quaternion to a matrix on each call, so mapping many points repeats that work.
    vector opMul(const vector& point) const { return orientation_.get_matrix() * point + position_; }
    bool operator==(const physics_transform& other) const { return opEquals(other); }
    physics_transform operator*(const physics_transform& other) const { return opMul(other); }
    vector operator*(const vector& point) const { return opMul(point); }
    // "((x, y, z), (x, y, z, w))": the position, then the orientation.
    string opImplConv() const {
        return string("(" + position_.opImplConv().str() + ", " + orientation_.opImplConv().str() + ")");
    }
    operator string() const { return opImplConv(); }

private:
    vector position_;
    // Starts as no rotation rather than as the zero quaternion, so a default transform is the
    // identity; set_to_identity depends on it.
    quaternion orientation_{0, 0, 0, 1};

    // The unit quaternion of a rotation matrix.
    static quaternion from_matrix(const matrix3x3& m) {
        const vector a = m.get_row(0), b = m.get_row(1), c = m.get_row(2);
        const float trace = a.x + b.y + c.z;
        // The trace of a rotation is 4w² - 1, so a positive one means that |w| is above 1/2 and
        // can be divided by. Otherwise a branch below starts from the largest of x, y and z, which
        // keeps its divisor away from zero.
        if (trace > 0) {
            // Here s is 1 / (4w), so 0.25 / s gives w back. A quarter turn about z has trace 1 and
            // s of about 0.3536, giving z = 2s and w both about 0.7071.
            const float s = 0.5f / std::sqrt(trace + 1.0f);
            return quaternion((c.y - b.z) * s, (a.z - c.x) * s, (b.x - a.y) * s, 0.25f / s);
        }
        if (a.x > b.y && a.x > c.z) {
            // The root holds 4x², so s is 4x. A half turn about x has the diagonal 1, -1, -1,
            // giving s = 4 and the quaternion (1, 0, 0, 0).
            const float s = 2.0f * std::sqrt(1.0f + a.x - b.y - c.z);
            return quaternion(0.25f * s, (a.y + b.x) / s, (a.z + c.x) / s, (c.y - b.z) / s);
        }
        // A tie between the first two diagonal elements lands here when both exceed the third; y
        // is then as large as x and serves equally well.
        if (b.y > c.z) {
            const float s = 2.0f * std::sqrt(1.0f + b.y - a.x - c.z);
            return quaternion((a.y + b.x) / s, 0.25f * s, (b.z + c.y) / s, (a.z - c.x) / s);
        }
        const float s = 2.0f * std::sqrt(1.0f + c.z - a.x - b.y);
        return quaternion((a.z + c.x) / s, (b.z + c.y) / s, 0.25f * s, (b.x - a.y) / s);
    }
};

inline physics_transform get_IDENTITY_TRANSFORM() { return physics_transform(); }

// An entity identifier: the index in the low 24 bits, the generation in the high 8.
class physics_entity {
public:
    uint id = 0;

    physics_entity() = default;
    // Extra bits are cut off rather than reported: generation 256 wraps to 0. Index 5 with
    // generation 2 gives 0x02000005.
    physics_entity(uint index, uint generation) : id((index & 0xFFFFFFu) | (generation & 0xFFu) << 24) {}
    uint get_index() const { return id & 0xFFFFFFu; }
    uint get_generation() const { return id >> 24; }
    // Compares index and generation together, so a reused index with a new generation is a
    // different entity.
    bool opEquals(const physics_entity& other) const { return id == other.id; }
    bool operator==(const physics_entity& other) const { return opEquals(other); }
};

// The segment from point1 towards point2, up to the fraction max_fraction of its length.
class ray {
public:
    vector point1, point2;
    // Counts in lengths of point1 to point2 and may exceed 1. From (0, 0, 0) to (10, 0, 0), 0.5
    // ends the ray at x = 5 and 2 at x = 20.
    float max_fraction = 1.0f;

    ray() = default;
    ray(const vector& p1, const vector& p2, float max_frac = 1.0f) : point1(p1), point2(p2), max_fraction(max_frac) {}
};

// An axis-aligned box between its corners min and max.
class aabb {
public:
    // Both corners are at the origin, so growing a default box keeps the origin inside. To bound a
    // set of points, start from aabb(p, p) with one of them.
    aabb() = default;
    // The corners aren't sorted; low must not exceed high on any axis, which the tests below rely
    // on.
    aabb(const vector& low, const vector& high) : min_(low), max_(high) {}

    vector get_center() const { return (min_ + max_) * 0.5f; }
    vector get_min() const { return min_; }
    vector get_max() const { return max_; }
    void set_min(const vector& low) { min_ = low; }
    void set_max(const vector& high) { max_ = high; }
    vector get_extent() const { return max_ - min_; }
    void inflate(float x, float y, float z) {
        // Each amount is applied on both sides, so the extent grows by twice as much: 0 to 2
        // inflated by 1 becomes -1 to 3.
        min_ -= vector(x, y, z);
        max_ += vector(x, y, z);
    }
    void inflate_with_point(const vector& point) {
        for (int axis = 0; axis < 3; ++axis) {
            min_[axis] = std::fmin(min_[axis], point[axis]);
            max_[axis] = std::fmax(max_[axis], point[axis]);
        }
    }
    bool test_collision(const aabb& other) const {
        // Boxes are apart as soon as one axis separates them. The comparisons are strict, so boxes
        // that merely touch, such as 0 to 1 and 1 to 2, collide.
        for (int axis = 0; axis < 3; ++axis)
            if (max_[axis] < other.min_[axis] || other.max_[axis] < min_[axis]) return false;
        return true;
    }
    // This box may be both source and target, because each bound is read before it is overwritten.
    void merge_with(const aabb& other) { merge(*this, other); }
    void merge(const aabb& first, const aabb& second) {
        for (int axis = 0; axis < 3; ++axis) {
            min_[axis] = std::fmin(first.min_[axis], second.min_[axis]);
            max_[axis] = std::fmax(first.max_[axis], second.max_[axis]);
        }
    }
    // Shared faces count as inside, so a box contains itself.
    bool contains(const aabb& other) const {
        for (int axis = 0; axis < 3; ++axis)
            if (other.min_[axis] < min_[axis] || other.max_[axis] > max_[axis]) return false;
        return true;
    }
    bool contains(const vector& point, float epsilon = FLOAT_EPSILON) const {
        for (int axis = 0; axis < 3; ++axis)
            if (point[axis] < min_[axis] - epsilon || point[axis] > max_[axis] + epsilon) return false;
        return true;
    }
    float get_volume() const {
        const vector extent = get_extent();
        return extent.x * extent.y * extent.z;
    }
    void apply_scale(const vector& scale) {
        // Scales about the origin, not the centre, so the box also moves: 1 to 2 scaled by 2
        // becomes 2 to 4. The factors must not be negative, or the corners would change places.
        min_ = min_ * scale;
        max_ = max_ * scale;
    }
    // Whether the segment from origin to origin + direction·max_fraction meets the box.
    bool test_ray_intersect(const vector& origin, const vector& direction, float max_fraction) const {
        float entry = 0;
        return clip(origin, direction, max_fraction, entry);
    }
    // The first point of the box on the ray, or false when it misses.
    bool raycast(const ray& segment, vector& hit_point) const {
        // Left unnormalized so that entry and max_fraction are both measured in lengths of this
        // segment.
        const vector direction = segment.point2 - segment.point1;
        float entry = 0;
        if (!clip(segment.point1, direction, segment.max_fraction, entry)) return false;
        // A ray that starts inside the box has entry 0, so the hit is point1 itself. On a miss
        // hit_point keeps its old value.
        hit_point = segment.point1 + direction * entry;
        return true;
    }
    // Whether the bounds of the triangle of the first three points overlap the box.
    bool test_collision_triangle_aabb(const zoq_handle<zoq_array<vector>>& points) const {
        if (!points || points->length() < 3) zoq_raise("a triangle needs three points");
        const zoq_array<vector>& p = *points;
        // Starts at the first point, as a default box would pull in the origin. Only bounds are
        // compared, so true can also come back for a triangle that passes by a corner of the box.
        aabb bounds(p[0], p[0]);
        bounds.inflate_with_point(p[1]);
        bounds.inflate_with_point(p[2]);
        return test_collision(bounds);
    }

private:
    vector min_, max_;

    // Clips origin + t·direction, t in [0, end], to the box's slabs; entry gets the first t inside.
    bool clip(const vector& origin, const vector& direction, float end, float& entry) const {
        // The range of t still inside all slabs handled so far; each axis can only narrow it.
        float first = 0, last = end;
        for (int axis = 0; axis < 3; ++axis) {
            // Parallel to this pair of faces, a division would blow up, so the origin alone
            // decides. If all three directions are zero, this becomes a test of whether the origin
            // lies in the box.
            if (std::fabs(direction[axis]) < 1e-12f) {
                if (origin[axis] < min_[axis] || origin[axis] > max_[axis]) return false;
                continue;
            }
            float enter = (min_[axis] - origin[axis]) / direction[axis];
            float leave = (max_[axis] - origin[axis]) / direction[axis];
            // Going in the negative direction, the ray meets the max face first.
            if (enter > leave) std::swap(enter, leave);
            first = std::fmax(first, enter);
            last = std::fmin(last, leave);
            // An empty range means that the ray leaves one slab before it enters another. Equal
            // ends still count, so grazing an edge is a hit.
            if (first > last) return false;
        }
        // Written only on a hit. With x from 1 to 2, a start at 0 and the direction (10, 0, 0), t
        // runs from 0.1 to 0.2, so entry is 0.1 if the other axes don't cut it.
        entry = first;
        return true;
    }
};
