#pragma once
// CResourceManager: the language file and shared skin resources. Every text a
// user sees is a key of the language file; a window may answer keys the file
// lacks through IQueryControlText.
//
// Language file (UTF-8 XML):
//   <Language name="English">
//     <Text key="profile_text">Profile</Text>
//     <Text key="ok_text" value="OK"/>
//   </Language>

#include <map>
#include <string>
#include <string_view>

namespace quillon::skin {

class IQueryControlText {
  public:
    virtual ~IQueryControlText() = default;
    // The text of `key` (type: "text", "tooltip"), or empty when unknown.
    virtual std::string QueryControlText(std::string_view key, std::string_view type) = 0;
};

class CResourceManager {
  public:
    static CResourceManager* GetInstance();

    // Reads a layout of the resource path and keeps its shared fonts and
    // default attribute sets for every window.
    bool LoadResource(std::string_view xml, std::string_view type = {});
    // Reads the language file; a relative path is taken from the program
    // folder. On failure the texts loaded before stay.
    bool LoadLanguage(std::string_view path);
    // The same from text (tests, fuzzing).
    bool LoadLanguageFromString(std::string_view xml);
    const std::string& GetLanguageName() const { return m_sLanguageName; }

    void SetTextQueryInterface(IQueryControlText* query) { m_pQuerypInterface = query; }
    IQueryControlText* GetTextQueryInterface() const { return m_pQuerypInterface; }
    // The language text of `key`; else what the query interface says; else
    // empty.
    std::string GetText(std::string_view key, std::string_view type = "text") const;
    bool HasText(std::string_view key) const;
    std::size_t TextCount() const { return m_mTextResourceHashMap.size(); }
    void ResetTextMap();
    // Forgets everything (CPaintManagerUI::Term).
    void Release();

  private:
    std::map<std::string, std::string, std::less<>> m_mTextResourceHashMap;
    std::string m_sLanguageName;
    IQueryControlText* m_pQuerypInterface = nullptr;
};

}  // namespace quillon::skin
