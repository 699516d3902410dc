/*
 * Turns the SDK repository's XML index and the JDK catalogue's JSON into Download records and
 * picks the ones to install. read_repository_index and find_jdk fetch the text and hand it to a
 * parser that needs no network. The index parser drops packages without a usable Linux archive, so
 * the choosing functions work on entries that can be downloaded. Those functions return copies,
 * which a caller may change without touching the index.
 */
#include "android/component_sources.h"

#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/JSON/Parser.h>
#include <Poco/SAX/SAXException.h>
#include <Poco/XML/XMLException.h>

#include <regex>

namespace ZOQ::Compiler::AndroidComponents {

namespace {

using Poco::XML::Element;

// The first direct child of that name, or null.
Element* child(Element* parent, const std::string& name) {
    // Accepting null lets lookups be chained: a missing "complete" element simply gives a missing
    // checksum and an empty url in choose_archive.
    if (!parent) return nullptr;
    // Walks the siblings rather than using getElementsByTagName, which would also find deeper
    // elements of the same name.
    for (Poco::XML::Node* node = parent->firstChild(); node; node = node->nextSibling())
        if (node->nodeType() == Poco::XML::Node::ELEMENT_NODE && node->nodeName() == name)
            return static_cast<Element*>(node);
    return nullptr;
}

// A missing element and an empty one both give "". Callers rely on this: a missing revision number
// becomes 0 and a missing host-os means that the archive suits any system.
std::string child_text(Element* parent, const std::string& name) {
    Element* found = child(parent, name);
    return found ? found->innerText() : std::string();
}

// The first suitable archive in document order wins; nullopt makes the index parser leave the
// package out.
std::optional<Download> choose_archive(Element* package, const std::string& path, const std::string& base_url) {
    Element* archives = child(package, "archives");
    if (!archives) return std::nullopt;
    for (Poco::XML::Node* node = archives->firstChild(); node; node = node->nextSibling()) {
        if (node->nodeType() != Poco::XML::Node::ELEMENT_NODE || node->nodeName() != "archive") continue;
        Element* archive = static_cast<Element*>(node);
        const std::string host = child_text(archive, "host-os");
        Element* complete = child(archive, "complete");
        Element* checksum = child(complete, "checksum");
        const std::string url = child_text(complete, "url");
        // The url must be a bare file name because it is appended to base_url and also serves as
        // the name of the downloaded file.
        if ((!host.empty() && host != "linux") || !checksum || !is_plain_file_name(url)) continue;
        // getAttribute gives "" when the type is absent; the archive is kept, and the installer
        // decides what an unnamed digest type means.
        return Download{path, base_url + url, checksum->getAttribute("type"), checksum->innerText(), url};
    }
    return std::nullopt;
}

// The whole path must match, so "platforms;android-34" passes and "platforms;android-34-ext8" does
// not.
const std::regex& platform_pattern() {
    static const std::regex pattern("^platforms;android-([0-9]+)$");
    return pattern;
}

// Compares numbers and not text, so 34.0.10 is newer than 34.0.9. Equal revisions are not newer,
// which keeps the earlier one in find_build_tools.
bool newer(const RepositoryPackage& a, const RepositoryPackage& b) {
    return std::tie(a.major, a.minor, a.micro) > std::tie(b.major, b.minor, b.micro);
}

} // namespace

// The limit is tested after each digit, so the 64-bit value cannot overflow however long the text
// is. "34-ext8" gives 34, "2147483647" gives itself and "2147483648" gives 0.
int32_t parse_int_or_zero(const std::string& text) {
    int64_t value = 0;
    size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        value = value * 10 + (text[digits] - '0');
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(value);
}

bool is_plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Reads the digits after the first dash: "platforms;android-34" gives 34, while "platform-tools"
// gives 0.
int32_t platform_api_level(const RepositoryPackage& package) {
    const size_t dash = package.path.find('-');
    return parse_int_or_zero(dash == std::string::npos ? package.path : package.path.substr(dash + 1));
}

Result<RepositoryIndex> parse_repository_index(const std::string& xml, const std::string& base_url) {
    Poco::XML::DOMParser parser;
    // Without namespace handling, elements are looked up by their names as written in the text.
    parser.setFeature(Poco::XML::XMLReader::FEATURE_NAMESPACES, false);
    Poco::AutoPtr<Poco::XML::Document> document;
    try {
        // The AutoPtr takes over the parser's reference. The Element pointers used below belong to
        // the document and are valid only while it lives.
        document = parser.parseString(xml);
    } catch (const Poco::Exception& error) {
        return fail("unable to read the Android SDK repository index: " + error.displayText());
    }
    RepositoryIndex index;
    Poco::AutoPtr<Poco::XML::NodeList> licenses = document->getElementsByTagName("license");
    for (unsigned long i = 0; i < licenses->length(); ++i) {
        Element* license = static_cast<Element*>(licenses->item(i));
        // If an id occurs twice, the later text replaces the earlier one.
        index.licenses[license->getAttribute("id")] = license->innerText();
    }
    Poco::AutoPtr<Poco::XML::NodeList> packages = document->getElementsByTagName("remotePackage");
    for (unsigned long i = 0; i < packages->length(); ++i) {
        Element* element = static_cast<Element*>(packages->item(i));
        RepositoryPackage package;
        package.path = element->getAttribute("path");
        Element* revision = child(element, "revision");
        package.major = parse_int_or_zero(child_text(revision, "major"));
        package.minor = parse_int_or_zero(child_text(revision, "minor"));
        package.micro = parse_int_or_zero(child_text(revision, "micro"));
        // A package without a channelRef counts as being in the stable channel; a non-empty
        // preview number rules it out in either case.
        Element* channel = child(element, "channelRef");
        package.stable =
            (!channel || channel->getAttribute("ref") == "channel-0") && child_text(revision, "preview").empty();
        for (Poco::XML::Node* node = element->firstChild(); node; node = node->nextSibling())
            if (node->nodeType() == Poco::XML::Node::ELEMENT_NODE && node->nodeName() == "uses-license")
                package.licenses.push_back(static_cast<Element*>(node)->getAttribute("ref"));
        std::optional<Download> archive = choose_archive(element, package.path, base_url);
        // Only packages that can be downloaded enter the index, so later code may use the archive
        // without a check.
        if (!archive) continue;
        package.archive = std::move(*archive);
        index.packages.push_back(std::move(package));
    }
    return index;
}

Result<RepositoryIndex> read_repository_index(HttpsClient& client, const std::string& base_url) {
    Result<std::string> xml = client.text(base_url + "repository2-3.xml");
    if (!xml) return fail(xml.error());
    return parse_repository_index(*xml, base_url);
}

Result<std::map<int32_t, RepositoryPackage>> choose_platforms(const RepositoryIndex& index) {
    std::map<int32_t, RepositoryPackage> platforms;
    for (const RepositoryPackage& package : index.packages) {
        if (!package.stable || !std::regex_match(package.path, platform_pattern())) continue;
        const int32_t level = platform_api_level(package);
        // This also drops a level too large for int32_t, which was parsed as 0.
        if (level < 28) continue;
        auto [entry, created] = platforms.try_emplace(level, package);
        // When a level is listed twice the higher major revision wins; with equal ones the first
        // stays.
        if (!created && package.major > entry->second.major) entry->second = package;
    }
    if (platforms.empty()) return fail("the Android SDK repository lists no platform");
    return platforms;
}

// With several matching entries the last in document order is returned; revisions are not
// compared.
std::optional<RepositoryPackage> find_platform_tools(const RepositoryIndex& index) {
    std::optional<RepositoryPackage> found;
    for (const RepositoryPackage& package : index.packages)
        if (package.stable && package.path == "platform-tools") found = package;
    return found;
}

// The first pass accepts only the major version equal to the API level, the second any version.
// For level 34 with 33.0.2, 34.0.0 and 35.0.0 the result is 34.0.0; without a 34 it would be
// 35.0.0. The pattern excludes names with a suffix such as "-rc1".
std::optional<RepositoryPackage> find_build_tools(const RepositoryIndex& index, int32_t api_level) {
    static const std::regex pattern("^build-tools;[0-9.]+$");
    for (bool same_major : {true, false}) {
        const RepositoryPackage* best = nullptr;
        for (const RepositoryPackage& package : index.packages)
            if (package.stable && std::regex_match(package.path, pattern) &&
                (!same_major || package.major == api_level) && (!best || newer(package, *best)))
                best = &package;
        if (best) return *best;
    }
    return std::nullopt;
}

// Null stands for a package that was not found. The set merges ids shared by several packages, so
// the user is asked once for each.
std::set<std::string> required_licenses(const RepositoryPackage& platform, const RepositoryPackage* build_tools,
                                        const RepositoryPackage* platform_tools) {
    std::set<std::string> ids(platform.licenses.begin(), platform.licenses.end());
    for (const RepositoryPackage* package : {build_tools, platform_tools})
        if (package) ids.insert(package->licenses.begin(), package->licenses.end());
    return ids;
}

Result<Download> parse_jdk_catalogue(const std::string& json) {
    try {
        Poco::JSON::Parser parser;
        // An answer that is not an array makes extract() throw, which ends in the error below.
        Poco::JSON::Array::Ptr builds = parser.parse(json).extract<Poco::JSON::Array::Ptr>();
        for (unsigned i = 0; i < builds->size(); ++i) {
            Poco::JSON::Object::Ptr build = builds->getObject(i);
            Poco::JSON::Object::Ptr binary = build ? build->getObject("binary") : nullptr;
            Poco::JSON::Object::Ptr package = binary ? binary->getObject("package") : nullptr;
            // Builds without a package are passed over, but a package lacking its name makes
            // convert() throw and fails the whole answer.
            if (!package) continue;
            const std::string name = package->get("name").convert<std::string>();
            if (name.size() > 7 && name.ends_with(".tar.gz") && is_plain_file_name(name))
                return Download{"the Java development kit (Eclipse Temurin 17)",
                                package->get("link").convert<std::string>(), "sha256",
                                package->get("checksum").convert<std::string>(), name};
        }
    } catch (const Poco::Exception& error) {
        // Caught before std::exception, its base class, because displayText() says more than
        // what().
        return fail("unable to read Adoptium's answer: " + error.displayText());
    } catch (const std::exception& error) {
        return fail("unable to read Adoptium's answer: " + std::string(error.what()));
    }
    return fail("Adoptium lists no Java development kit for this computer");
}

// The query fixes Java 17 for 64-bit x86 Linux, so the parser checks only the file name and not
// the platform.
Result<Download> find_jdk(HttpsClient& client, const std::string& catalogue_host) {
    Result<std::string> json = client.text(
        catalogue_host + "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jdk&os=linux&vendor=eclipse");
    if (!json) return fail(json.error());
    return parse_jdk_catalogue(*json);
}

} // namespace ZOQ::Compiler::AndroidComponents
