#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_identity_and_physics_rows(Rows& rows) {
    add_bound_rows(
        rows,
        {
            {2317, "matrix3x3 get_IDENTITY_MATRIX()", property},
            {2318, "quaternion get_IDENTITY_QUATERNION()", property},
            {2319, "quaternion quaternion_slerp(const quaternion& q1, const quaternion& q2, float t)"},
            {2320, "quaternion quaternion_from_euler_angles(float angle_x, float angle_y, float angle_z)"},
            {2321, "quaternion quaternion_from_euler_angles(const vector& angles)"},
            {2322, "physics_transform get_IDENTITY_TRANSFORM()", property},
            {2324, "physics_triangle_mesh@ physics_triangle_mesh_create(physics_triangle_data@ triangle_data)"},
            {2325, "physics_convex_mesh@ physics_convex_mesh_create(physics_vertex_data@ vertex_data)"},
            {2326, "physics_convex_mesh@ physics_convex_mesh_create_from_polygon(physics_polygon_data@ polygon_data)"},
            {2330, "physics_default_logger@ physics_default_logger_create()"},
            {2331, "void physics_default_logger_destroy(physics_default_logger@ logger)"},
            {2332, "physics_logger@ physics_logger_get_current()"},
            {2333, "void physics_logger_set_current(physics_logger@ logger)"},
            {2334, "string physics_logger_get_category_name(physics_logger_category category)"},
            {2335, "string physics_logger_get_level_name(physics_logger_level level)"},
            {2336, "void physics_sphere_shape_destroy(physics_sphere_shape@ shape)"},
            {2337, "void physics_box_shape_destroy(physics_box_shape@ shape)"},
            {2338, "void physics_capsule_shape_destroy(physics_capsule_shape@ shape)"},
            {2339, "void physics_convex_mesh_shape_destroy(physics_convex_mesh_shape@ shape)"},
            {2340, "void physics_height_field_shape_destroy(physics_height_field_shape@ shape)"},
            {2341, "void physics_concave_mesh_shape_destroy(physics_concave_mesh_shape@ shape)"},
            {2342, "void physics_triangle_mesh_destroy(physics_triangle_mesh@ mesh)"},
            {2343, "void physics_convex_mesh_destroy(physics_convex_mesh@ mesh)"},
            {2344, "void physics_height_field_destroy(physics_height_field@ height_field)"},
            {2345, "void physics_shape_destroy(physics_collision_shape@ shape)"},
            {2348, "void physics_triangle_shape_compute_smooth_triangle_mesh_contact(const physics_collision_shape&in "
                   "shape1, const physics_collision_shape&in shape2, vector& local_contact_point_shape1, vector& "
                   "local_contact_point_shape2, const physics_transform&in shape1_to_world, const physics_transform&in "
                   "shape2_to_world, float penitration_depth, vector& out_smooth_vertex_normal)"},
        });
}

} // namespace ZOQ::Compiler::global_rows
