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
