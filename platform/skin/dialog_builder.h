#pragma once
// CDialogBuilder: builds a control tree from an XML layout through a factory
// keyed by tag. Each kind applies the common attributes, then its own; unknown
// tags and attributes are reported in the debug output and skipped.
//
//   <Window size="800,572" caption="0,0,0,40" roundcorner="6,6">
//     <Font id="0" name="" size="12" bold="false" default="true"/>
//     <Default name="Button" value="height=&quot;30&quot;"/>
//     <VerticalLayout> ...controls... </VerticalLayout>
//   </Window>
//
// A layout without <Window> (a list item, "macrolistitem.xml") has the
// control as its root.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace quillon::skin {

class CControlUI;
class CPaintManagerUI;

// Lets a window make controls of its own kinds.
class IDialogBuilderCallback {
  public:
    virtual ~IDialogBuilderCallback() = default;
    // A control for `tag`, or nullptr to leave it to the library.
    virtual CControlUI* CreateControl(std::string_view tag) = 0;
};

class CDialogBuilder {
  public:
    CDialogBuilder();
    ~CDialogBuilder();
    CDialogBuilder(const CDialogBuilder&) = delete;
    CDialogBuilder& operator=(const CDialogBuilder&) = delete;

    // `xml` is a file of the resource path, or markup when it starts with '<'.
    // The parsed layout is kept, so Create(callback, ...) builds it again
    // without reading. With `manager`, <Window> attributes, fonts and defaults
    // go to it and the tree is registered with it under `parent`. Returns the
    // root control (owned by the caller, or by `parent` once added) or
    // nullptr.
    CControlUI* Create(std::string_view xml, std::string_view type = {},
                       IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    CControlUI* Create(IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // Why the last Create returned nullptr.
    const std::string& GetLastError() const { return m_sError; }

    using Factory = std::function<CControlUI*()>;
    // The library's kinds are registered at start; a program may add more.
    static void RegisterControl(std::string_view tag, Factory factory);
    static CControlUI* CreateControlByTag(std::string_view tag);

  private:
    CControlUI* Parse(const pugi::xml_node& node, CPaintManagerUI* manager,
                      IDialogBuilderCallback* callback, int depth);
    // <Include source="file.xml"/>: the root control of another layout.
    CControlUI* ParseInclude(const pugi::xml_node& node, CPaintManagerUI* manager,
                             IDialogBuilderCallback* callback, int depth);

    std::unique_ptr<pugi::xml_document> m_xml;
    std::string m_sError;
    std::string m_sFile;
    int m_nIncludes = 0;
};

}  // namespace quillon::skin
