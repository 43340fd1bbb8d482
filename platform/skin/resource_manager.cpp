/*
 * Loads the language table from XML with pugixml and answers text lookups. It also hands skin
 * layouts to the dialog builder, so that their shared fonts and attribute sets get registered.
 * Both language loaders parse into local containers and replace the stored map and name only when
 * the whole read succeeds, so a failed load leaves the earlier language in place. GetText reads
 * that map first and falls back to the query interface that a window set.
 */
#include "platform/skin/resource_manager.h"

#include <pugixml.hpp>

#include <filesystem>

#include "platform/skin/dialog_builder.h"
#include "platform/skin/paint_manager.h"
#include "platform/system/debug_output.h"
#include "platform/system/paths.h"

namespace quillon::skin {
namespace {

// Reads <Language><Text key=".." value=".."/> or <Text key="..">text</Text>.
bool ReadLanguage(const pugi::xml_document& doc,
                  std::map<std::string, std::string, std::less<>>& out, std::string& name) {
    // A document without a <Language> root is the only failing case; a language with no entries
    // gives an empty map and still succeeds.
    const pugi::xml_node root = doc.child("Language");
    if (!root)
        return false;
    name = root.attribute("name").as_string();
    for (const pugi::xml_node& text : root.children()) {
        // Comments and text between elements are skipped silently; unknown elements and keyless
        // entries are traced and skipped without failing the file.
        if (text.type() != pugi::node_element)
            continue;
        if (std::string_view(text.name()) != "Text") {
            sys::DebugTrace("language: unknown element <%s>\r\n", text.name());
            continue;
        }
        const pugi::xml_attribute key = text.attribute("key");
        if (!key || key.as_string()[0] == '\0') {
            sys::DebugTrace("language: <Text> without a key\r\n");
            continue;
        }
        const pugi::xml_attribute value = text.attribute("value");
        // The value attribute wins over the element's text, and a key seen twice keeps its last
        // text.
        out[key.as_string()] = value ? value.as_string() : text.text().as_string();
    }
    return true;
}

}  // namespace

CResourceManager* CResourceManager::GetInstance() {
    // Created on the first call and never deleted; Release empties it instead.
    static CResourceManager* manager = new CResourceManager();
    return manager;
}

bool CResourceManager::LoadResource(std::string_view xml, std::string_view /*type*/) {
    // Shared fonts and attribute sets of the layout serve every window; the
    // builder registers them while it reads.
    CPaintManagerUI scratch;
    CDialogBuilder builder;
    // The built tree is destroyed when root goes out of scope; only what the builder kept for
    // every window remains.
    std::unique_ptr<CControlUI> root(builder.Create(xml, {}, nullptr, &scratch));
    // A null root with no error message still counts as success.
    if (!root && !builder.GetLastError().empty()) {
        sys::DebugTrace("skin resource %.*s: %s\r\n", static_cast<int>(xml.size()), xml.data(),
                        builder.GetLastError().c_str());
        return false;
    }
    return true;
}

bool CResourceManager::LoadLanguage(std::string_view path) {
    std::filesystem::path file{std::string(path)};
    if (file.is_relative())
        file = sys::ProgramFolder() / file;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    std::map<std::string, std::string, std::less<>> texts;
    std::string name;
    if (!parsed || !ReadLanguage(doc, texts, name)) {
        // Three traces: a missing file, a file that parsed but has no <Language> root, or
        // pugixml's description of the parse error.
        if (parsed.status == pugi::status_file_not_found) {
            sys::DebugTrace("language file %s is missing\r\n", file.string().c_str());
        } else {
            sys::DebugTrace("language file %s: %s\r\n", file.string().c_str(),
                            parsed ? "no <Language> root" : parsed.description());
        }
        return false;
    }
    m_mTextResourceHashMap = std::move(texts);
    m_sLanguageName = std::move(name);
    return true;
}

bool CResourceManager::LoadLanguageFromString(std::string_view xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return false;
    std::map<std::string, std::string, std::less<>> texts;
    std::string name;
    if (!ReadLanguage(doc, texts, name))
        return false;
    m_mTextResourceHashMap = std::move(texts);
    m_sLanguageName = std::move(name);
    return true;
}

std::string CResourceManager::GetText(std::string_view key, std::string_view type) const {
    // An empty key never reaches the query interface.
    if (key.empty())
        return {};
    auto it = m_mTextResourceHashMap.find(key);
    if (it != m_mTextResourceHashMap.end())
        return it->second;
    if (m_pQuerypInterface != nullptr)
        return m_pQuerypInterface->QueryControlText(key, type);
    return {};
}

// Only the loaded table counts here; the query interface is not asked.
bool CResourceManager::HasText(std::string_view key) const {
    return m_mTextResourceHashMap.find(key) != m_mTextResourceHashMap.end();
}

// Keeps the language name and the query interface, unlike Release.
void CResourceManager::ResetTextMap() {
    m_mTextResourceHashMap.clear();
}

void CResourceManager::Release() {
    m_mTextResourceHashMap.clear();
    m_sLanguageName.clear();
    m_pQuerypInterface = nullptr;
}

}  // namespace quillon::skin
