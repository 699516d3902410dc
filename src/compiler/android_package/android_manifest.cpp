/*
 * Builds the Android manifest in memory as a tree of XmlElement values; nothing is encoded or
 * written to disk here. generated_manifest fills the root, hangs the children under it in a fixed
 * order and returns the tree by value. An attribute carries a name, a platform resource id and a
 * typed value, and some also carry the text form of that value. The references from append_child
 * are used up before the same parent gets another child, and that order should be kept when
 * elements are added.
 */
#include "android_package/android_manifest.h"

#include "android_package/resource_table.h"

#include <algorithm>
#include <sstream>

namespace ZOQ::Compiler::Android {

namespace {

// Android looks framework attributes up by these resource ids rather than by name, so the id and
// the name passed together in a call must belong to the same attribute.
constexpr uint32_t id_theme = 0x01010000, id_label = 0x01010001, id_icon = 0x01010002, id_name = 0x01010003,
                   id_has_code = 0x0101000c, id_debuggable = 0x0101000f, id_exported = 0x01010010,
                   id_launch_mode = 0x0101001d, id_config_changes = 0x0101001f, id_min_sdk = 0x0101020c,
                   id_version_code = 0x0101021b, id_version_name = 0x0101021c, id_retain_task = 0x01010203,
                   id_target_sdk = 0x01010270, id_allow_backup = 0x01010280, id_gl_es = 0x01010281,
                   id_required = 0x0101028e, id_install_location = 0x010102b7, id_accelerated = 0x010102d3,
                   id_extract_native = 0x010104ea;
// A true boolean in Android's typed values has all 32 bits set; false is 0, as passed for required
// and extractNativeLibs.
constexpr uint32_t boolean_true = 0xffffffff;

// Adds the typed value first and then sets the text on attributes.back(), which relies on the new
// attribute being the last one. Number and text must describe the same value, since nothing here
// compares them.
void add_text_attribute(XmlElement& element, const std::string& name, uint32_t id, uint32_t data, uint8_t type,
                        const std::string& text) {
    add_typed_attribute(element, name, id, data, type);
    element.attributes.back().text_value = text;
}

// Starts from four fixed permissions and appends the words of the setting in their order, skipping
// repeats. A word without a dot gets the android.permission prefix before the duplicate check, so
// "CAMERA,INTERNET" adds only android.permission.CAMERA. An empty setting leaves the four.
std::vector<std::string> permission_list(const std::string& setting) {
    std::vector<std::string> permissions = {"android.permission.VIBRATE", "android.permission.QUERY_ALL_PACKAGES",
                                            "android.permission.INTERNET", "android.permission.READ_EXTERNAL_STORAGE"};
    std::string words = setting;
    std::replace(words.begin(), words.end(), ',', ' ');
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        if (word.find('.') == std::string::npos) word = "android.permission." + word;
        if (std::find(permissions.begin(), permissions.end(), word) == permissions.end()) permissions.push_back(word);
    }
    return permissions;
}

} // namespace

XmlElement generated_manifest(const ManifestSettings& settings) {
    XmlElement manifest{"manifest", {}, {}};
    add_typed_attribute(manifest, "versionCode", id_version_code, settings.version_code, value_decimal);
    add_string_attribute(manifest, "versionName", id_version_name, settings.version_name);
    add_text_attribute(manifest, "installLocation", id_install_location, 0, value_decimal, "auto");
    // The package attribute has no namespace and no resource id, unlike the android: ones, so it
    // is pushed directly with id 0.
    manifest.attributes.push_back(XmlAttribute{false, "package", 0, value_string, settings.package_name, 0, ""});

    XmlElement& sdk = append_child(manifest, "uses-sdk");
    add_typed_attribute(sdk, "minSdkVersion", id_min_sdk, 28, value_decimal);
    add_typed_attribute(sdk, "targetSdkVersion", id_target_sdk, 35, value_decimal);
    add_typed_attribute(append_child(manifest, "uses-feature"), "glEsVersion", id_gl_es, 0x00020000, value_hexadecimal);
    // With required set to false, devices lacking this hardware can still install the package.
    for (const char* feature : {"android.hardware.touchscreen", "android.hardware.bluetooth",
                                "android.hardware.gamepad", "android.hardware.usb.host", "android.hardware.type.pc"})
        add_typed_attribute(add_string_attribute(append_child(manifest, "uses-feature"), "name", id_name, feature),
                            "required", id_required, 0, value_boolean);
    for (const std::string& permission : permission_list(settings.permissions))
        add_string_attribute(append_child(manifest, "uses-permission"), "name", id_name, permission);
    // From Android 11 on, an app with a recent target SDK sees other packages' services only if it
    // declares the query.
    XmlElement& intent = append_child(append_child(manifest, "queries"), "intent");
    add_string_attribute(append_child(intent, "action"), "name", id_name, "android.intent.action.TTS_SERVICE");

    XmlElement& application = append_child(manifest, "application");
    add_string_attribute(application, "label", id_label, settings.application_name);
    add_typed_attribute(application, "hasCode", id_has_code, boolean_true, value_boolean);
    add_typed_attribute(application, "allowBackup", id_allow_backup, boolean_true, value_boolean);
    add_typed_attribute(application, "hardwareAccelerated", id_accelerated, boolean_true, value_boolean);
    // With extraction off, the system loads the libraries straight from the APK, which works only
    // if they are stored there uncompressed and page-aligned.
    add_typed_attribute(application, "extractNativeLibs", id_extract_native, 0, value_boolean);
    add_text_attribute(application, "theme", id_theme, 0x0103000a, value_reference,
                       "@android:style/Theme.Black.NoTitleBar.Fullscreen");
    // Left out of release builds, where the platform's default of false applies.
    if (settings.debug) add_typed_attribute(application, "debuggable", id_debuggable, boolean_true, value_boolean);
    if (settings.has_icon)
        add_text_attribute(application, "icon", id_icon, icon_resource_id, value_reference, "@drawable/icon");

    XmlElement& activity = append_child(application, "activity");
    add_string_attribute(activity, "name", id_name, "com.davirovod.ZOQActivity");
    add_string_attribute(activity, "label", id_label, settings.application_name);
    // From target SDK 31 on, an activity with an intent filter must state this attribute or
    // installation fails.
    add_typed_attribute(activity, "exported", id_exported, boolean_true, value_boolean);
    add_typed_attribute(activity, "alwaysRetainTaskState", id_retain_task, boolean_true, value_boolean);
    add_text_attribute(activity, "launchMode", id_launch_mode, 2, value_decimal, "singleTask");
    // The number is the sum of the flags named in the text: locale 0x4, the four from keyboard to
    // orientation 0xf0, the four from screenLayout to smallestScreenSize 0xf00, and
    // layoutDirection 0x2000. Change both together. The activity handles the listed changes itself
    // instead of being restarted.
    add_text_attribute(activity, "configChanges", id_config_changes, 0x2ff4, value_hexadecimal,
                       "keyboard|keyboardHidden|navigation|orientation|screenLayout|uiMode|screenSize|"
                       "smallestScreenSize|layoutDirection|locale");
    XmlElement& filter = append_child(activity, "intent-filter");
    add_string_attribute(append_child(filter, "action"), "name", id_name, "android.intent.action.MAIN");
    add_string_attribute(append_child(filter, "category"), "name", id_name, "android.intent.category.LAUNCHER");
    return manifest;
}

} // namespace ZOQ::Compiler::Android
