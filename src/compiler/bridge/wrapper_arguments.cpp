/*
 * Builds the text of a wrapper function's parameters, of the arguments for the wrapped call and of
 * the body that returns the result. Each parameter is classified and given a type that can cross
 * the bridge, plus an expression that turns it back into the declared one. Output parameters that
 * need converting also get one statement before the call and one after it. encode_wrapper_result
 * puts those statements around the call, so a caller with such parameters has to pass it the same
 * WrapperArguments.
 */
#include "bridge/wrapper_arguments.h"

#include "bridge/bridge_names.h"
#include "registry/api_declaration.h"

namespace ZOQ::Compiler {

namespace {

// The local that holds a decoded output array: the declared type without
// const, output reference or handle.
std::string output_array_type(const std::string& type) {
    std::string d(trim_blanks(type));
    strip_const_prefix(d);
    // At most one reference suffix is removed, and the handle mark after it: "int[]@&out" becomes
    // "int[]@" and then "int[]".
    for (std::string_view suffix : {"&inout", "& inout", "&out", "& out"})
        if (strip_suffix(d, suffix)) break;
    strip_suffix(d, "@+");
    strip_suffix(d, "@");
    return d;
}

// The before and after texts stay empty unless an output parameter needs a local of its declared
// type.
struct ArgumentTexts {
    std::string declaration, argument, before, after;
};

ArgumentTexts argument_texts(const BridgeTypeClass& type, const ApiParameter& parameter, const std::string& p,
                             const BridgeTypeContext& context) {
    const std::string& t = type.text;
    std::string c = std::to_string(type.type_code);
    std::string m = type.is_output ? " &inout " : " ";
    std::string w = "__zoq_written_" + p;
    switch (type.kind) {
    case BridgeTypeKind::plain:
    case BridgeTypeKind::value_type:
        // No conversion is needed here, so even an output parameter is handed straight to the
        // call.
        return {t + m + p, p, "", ""};
    case BridgeTypeKind::enum_value:
        // For an output enum E as p0, before is "E __zoq_written_p0 = E(p0); " and after is "p0 =
        // int(__zoq_written_p0); ". Starting from the incoming value means an output the call
        // leaves alone goes back unchanged.
        if (type.is_output)
            return {"int" + m + p, w, t + " " + w + " = " + t + "(" + p + "); ", p + " = int(" + w + "); "};
        // The cast is written only for enums listed in registry_enum_types; others are passed as
        // the int they arrive as.
        return {"int" + m + p, context.registry_enum_types.count(t) ? t + "(" + p + ")" : p, "", ""};
    case BridgeTypeKind::pooled_object:
        if (type.is_output)
            return {"uint64" + m + p, w, t + "@ " + w + " = __zoq_api_get_" + c + "(" + p + "); ",
                    p + " = __zoq_api_put_" + c + "(" + w + "); "};
        return {"uint64" + m + p, "__zoq_api_get_" + c + "(" + p + ")", "", ""};
    case BridgeTypeKind::encoded_array:
        // Here t is the suffix of the codec's name, so the local takes its type from the declared
        // parameter.
        if (type.is_output)
            return {"string" + m + p, w,
                    output_array_type(parameter.type) + "@ " + w + " = __zoq_api_dec_" + t + "(" + p + "); ",
                    p + " = __zoq_api_enc_" + t + "(" + w + "); "};
        return {"string" + m + p, "__zoq_api_dec_" + t + "(" + p + ")", "", ""};
    case BridgeTypeKind::callback:
    case BridgeTypeKind::shared_handle:
        return {t + "@ " + p, p, "", ""};
    case BridgeTypeKind::value_type_array:
        return {t + "[]@ " + p, p, "", ""};
    case BridgeTypeKind::held_value:
        return {"uint64 " + p, "__zoq_api_hget_" + c + "(" + p + ").items[0]", "", ""};
    case BridgeTypeKind::unsupported:
        break;
    }
    return {};
}

} // namespace

WrapperArguments decode_wrapper_arguments(const std::vector<ApiParameter>& member_parameters,
                                          const BridgeTypeContext& context, const std::string& leading) {
    WrapperArguments result;
    result.parameters = leading;
    for (size_t i = 0; i < member_parameters.size(); ++i) {
        const ApiParameter& parameter = member_parameters[i];
        BridgeTypeClass type = classify_bridge_type(parameter.type, context, false);
        // One unsupported parameter fails the whole list. The strings then cover only the
        // parameters before it, so ok must be checked before they are used.
        if (type.kind == BridgeTypeKind::unsupported) {
            result.ok = false;
            return result;
        }
        std::string p = "p" + std::to_string(i);
        // The leading text counts as a first parameter here but is absent from the other two
        // lists, which therefore test i. With "uint64 self" and two ints, parameters is "uint64
        // self, int p0, int p1" and call_arguments is "p0, p1".
        if (!result.parameters.empty()) result.parameters += ", ";
        if (i) {
            result.call_arguments += ", ";
            result.declared_parameters += ", ";
        }
        ArgumentTexts texts = argument_texts(type, parameter, p, context);
        result.parameters += texts.declaration;
        result.call_arguments += texts.argument;
        result.before_call += texts.before;
        result.after_call += texts.after;
        // This list keeps the declared types, names and defaults instead of the bridge types; an
        // unnamed parameter appears as p0, p1 and so on.
        result.declared_parameters +=
            std::string(trim_blanks(parameter.type)) + " " + (parameter.name.empty() ? p : parameter.name);
        if (parameter.has_default && !parameter.default_value.empty())
            result.declared_parameters += " = " + parameter.default_value;
    }
    return result;
}

namespace {

bool encode_direct(const std::string& spelling, const BridgeTypeContext& context, std::string& return_type,
                   std::string& body, const std::string& call) {
    // Void is handled before classification, as there is no value to convert.
    if (trim_blanks(spelling) == "void") {
        return_type = "void";
        body = call + ";";
        return true;
    }
    BridgeTypeClass type = classify_bridge_type(spelling, context, true);
    std::string c = std::to_string(type.type_code);
    switch (type.kind) {
    case BridgeTypeKind::plain:
    case BridgeTypeKind::value_type:
        return_type = type.text, body = "return " + call + ";";
        return true;
    case BridgeTypeKind::enum_value:
        return_type = "int", body = "return int(" + call + ");";
        return true;
    case BridgeTypeKind::pooled_object:
        return_type = "uint64", body = "return __zoq_api_put_" + c + "(" + call + ");";
        return true;
    case BridgeTypeKind::encoded_array:
        return_type = "string", body = "return __zoq_api_enc_" + type.text + "(" + call + ");";
        return true;
    case BridgeTypeKind::shared_handle:
        return_type = type.text + "@", body = "return " + call + ";";
        return true;
    case BridgeTypeKind::value_type_array:
        return_type = type.text + "[]@", body = "return " + call + ";";
        return true;
    case BridgeTypeKind::held_value:
        return_type = "uint64";
        // The result is stored as items[0] of a new box, the place from which held arguments are
        // read back.
        body = "__zoq_api_box_" + c + " held_result; held_result.items.insert_last(" + call +
               "); return __zoq_api_hput_" + c + "(held_result);";
        return true;
    // A callback can be a parameter but has no return form, so false is returned and the output
    // strings are left untouched.
    case BridgeTypeKind::callback:
    case BridgeTypeKind::unsupported:
        break;
    }
    return false;
}

} // namespace

bool encode_wrapper_result(std::string result_spelling, const BridgeTypeContext& context, std::string& return_type,
                           std::string& body, const std::string& call, const WrapperArguments* arguments) {
    // With nothing to run around the call, the call can stand inside the return statement itself.
    if (!arguments || (arguments->before_call.empty() && arguments->after_call.empty()))
        return encode_direct(result_spelling, context, return_type, body, call);
    std::string r(trim_blanks(result_spelling));
    if (r == "void") {
        return_type = "void";
        body = arguments->before_call + call + "; " + arguments->after_call;
        return true;
    }
    // The result has to wait in a local, because after_call must run between the call and the
    // return. The local's type loses const and the reference, and "@+" becomes "@": "const T@+"
    // gives "T@".
    std::string local = r;
    strip_const_prefix(local);
    strip_suffix(local, "&");
    if (strip_suffix(local, "@+")) local += "@";
    std::string converted;
    // The local's name takes the place of the call, so the usual conversion is applied to the
    // stored result.
    if (!encode_direct(result_spelling, context, return_type, converted, "__zoq_api_result")) return false;
    // For an int result and an output enum p0, the part from the call on reads "int
    // __zoq_api_result = call; p0 = int(__zoq_written_p0); return __zoq_api_result;".
    body = arguments->before_call + local + " __zoq_api_result = " + call + "; " + arguments->after_call + converted;
    return true;
}

} // namespace ZOQ::Compiler
