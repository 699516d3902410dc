#pragma once

// The classes a program names, closed over superclasses and member types,
// in the order their wrappers are written.

#include "android/jar_archive.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct SelectedClass {
    const JavaClass* java_class = nullptr;
    bool instance_named = false; // named in its plain form
    bool static_named = false;   // named in its _static form
};

struct JavaSelection {
    std::vector<std::vector<std::string>> qualified_names; // components, in text order
    std::set<std::string> member_names;                    // identifiers after a "."
    std::set<std::string> static_member_names;             // components after a _static class
    std::map<std::string, SelectedClass> selected_classes;
    std::vector<std::string> emission_order; // superclasses first

    bool named_member(const std::string& name) const {
        return member_names.contains(name) || static_member_names.contains(name);
    }
};

// The member filters shared by the closure and the emission.
bool is_public_member(int32_t access_flags);

// Splits a method descriptor into parameter and return descriptors; false
// for a malformed one (the member is then left out).
bool split_method_descriptor(const std::string& descriptor, std::vector<std::string>& parameters,
                             std::string& return_descriptor);
bool is_field_descriptor(const std::string& descriptor);
// A name that may stand in script text: letters, digits and '_', not a digit first.
bool is_script_identifier(const std::string& name);

// The qualified names and member names of the text (comments and strings
// included: the scan does not lex).
JavaSelection scan_java_names(const std::string& program_text);
// android, androidx, java, javax, dalvik, kotlin, kotlinx.
bool is_root_package(const std::string& name);

// Resolves the scanned names over the class path, closes the selection and
// orders it; selected_classes stays empty when nothing resolves.
void select_java_classes(JavaSelection& selection, ClassIndex& index, const std::set<std::string>& jar_packages);

} // namespace ZOQ::Compiler
