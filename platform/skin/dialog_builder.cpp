/*
 * Builds a tree of skin controls from an XML layout, given either as markup or as a file under the
 * resource path. A process-wide table maps each tag to a factory, and a window's callback gets the
 * first chance at every tag. Create loads and keeps the document. It passes <Window> attributes,
 * fonts and <Default> lists to the paint manager, then has Parse build the single root control
 * recursively, with <Include> pulling in other layouts. Problems with tags, attributes or nesting
 * are written to the debug output and skipped, while a failure of the whole build sets the error
 * that GetLastError returns.
 */
#include "platform/skin/dialog_builder.h"

#include <pugixml.hpp>

#include <map>
#include <mutex>

#include "platform/skin/color_palette.h"
#include "platform/skin/container.h"
#include "platform/skin/edit.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/menu.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/recoil_plot.h"
#include "platform/skin/slider.h"
#include "platform/system/debug_output.h"

namespace quillon::skin {
namespace {

// Parse counts levels from the root control and ParseInclude adds one per included layout, so this
// limit also covers chains of includes.
constexpr int kMaxDepth = 200;    // deeper layouts are refused, not recursed into
// Counted across one whole Create call rather than per nesting level; Create resets it.
constexpr int kMaxIncludes = 64;  // <Include>s in one layout

// The tag table with its lock, so RegisterControl can run while another thread builds a layout.
struct Factories {
    std::mutex mutex;
    // std::less<> lets a std::string_view tag be looked up without building a std::string.
    std::map<std::string, CDialogBuilder::Factory, std::less<>> byTag;
};

template <class T>
CDialogBuilder::Factory Make() {
    // Each call makes a fresh control of kind T, owned by whoever asked for it.
    return [] { return static_cast<CControlUI*>(new T()); };
}

Factories& GetFactories() {
    // Built once, on first use, with the library's own kinds. The object is never destroyed, so
    // lookups keep working while other static objects are torn down at exit.
    static Factories* factories = [] {
        auto* f = new Factories();
        f->byTag = {
            {"Control", Make<CControlUI>()},
            {"Label", Make<CLabelUI>()},
            {"Text", Make<CLabelUI>()},
            {"Button", Make<CButtonUI>()},
            {"Option", Make<COptionUI>()},
            {"CheckBox", Make<CCheckBoxUI>()},
            {"Edit", Make<CEditUI>()},
            {"Progress", Make<CProgressUI>()},
            {"Slider", Make<CSliderUI>()},
            {"Combo", Make<CComboUI>()},
            {"List", Make<CListUI>()},
            {"ListLabelElement", Make<CListLabelElementUI>()},
            {"ListContainerElement", Make<CListContainerElementUI>()},
            {"Container", Make<CContainerUI>()},
            {"VerticalLayout", Make<CVerticalLayoutUI>()},
            {"HorizontalLayout", Make<CHorizontalLayoutUI>()},
            {"TabLayout", Make<CTabLayoutUI>()},
            {"ColorPalette", Make<CColorPaletteUI>()},
            {"RecoilPlot", Make<CRecoilPlotUI>()},
            {"Menu", Make<CMenuUI>()},
            {"MenuElement", Make<CMenuElementUI>()},
        };
        return f;
    }();
    return *factories;
}

// The first character that is not a space, tab, CR or LF decides: '<' means markup. An empty or
// all-whitespace string counts as a file name.
bool IsMarkup(std::string_view xml) {
    for (char c : xml) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '<';
    }
    return false;
}

bool LoadDocument(pugi::xml_document& doc, std::string_view xml, std::string& error) {
    if (xml.empty()) {
        error = "no layout given";
        return false;
    }
    pugi::xml_parse_result result;
    if (IsMarkup(xml)) {
        result = doc.load_buffer(xml.data(), xml.size());
    } else {
        // A file name is taken relative to the resource path; for example "menu.xml" becomes the
        // resource path followed by menu.xml.
        const std::string path = CPaintManagerUI::GetResourcePath() + std::string(xml);
        result = doc.load_file(path.c_str());
        // A missing file gets its own message naming the full path. Any other parse failure falls
        // through to the generic report below.
        if (result.status == pugi::status_file_not_found) {
            error = "cannot read " + path;
            return false;
        }
    }
    if (!result) {
        // Reports the parser's description and the byte offset where it stopped.
        error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
        return false;
    }
    // A document with no element at all, such as one holding only a comment, loads without error
    // but cannot give a control.
    if (!doc.document_element()) {
        error = "no root element";
        return false;
    }
    return true;
}

FontSpec ReadFont(const pugi::xml_node& node) {
    FontSpec font;
    font.face = node.attribute("name").as_string();
    font.size = node.attribute("size").as_int(12);
    // Out-of-range sizes fall back to the default: size="0" or size="600" both give 12.
    if (font.size <= 0 || font.size > 512)
        font.size = 12;
    font.bold = node.attribute("bold").as_bool(false);
    font.underline = node.attribute("underline").as_bool(false);
    font.italic = node.attribute("italic").as_bool(false);
    return font;
}

}  // namespace

void CDialogBuilder::RegisterControl(std::string_view tag, Factory factory) {
    Factories& f = GetFactories();
    // A tag registered again replaces the earlier factory, including a library kind.
    std::lock_guard lock(f.mutex);
    f.byTag[std::string(tag)] = std::move(factory);
}

CControlUI* CDialogBuilder::CreateControlByTag(std::string_view tag) {
    Factories& f = GetFactories();
    Factory factory;
    {
        std::lock_guard lock(f.mutex);
        auto it = f.byTag.find(tag);
        if (it == f.byTag.end())
            return nullptr;
        // The factory is copied so that it runs outside the lock. A factory may then register tags
        // itself without deadlocking, and a later replacement of this entry leaves the copy
        // unaffected.
        factory = it->second;
    }
    return factory ? factory() : nullptr;
}

CDialogBuilder::CDialogBuilder() = default;
CDialogBuilder::~CDialogBuilder() = default;

CControlUI* CDialogBuilder::Create(std::string_view xml, std::string_view /*type*/,
                                   IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) {
    // m_sFile only labels debug messages: the file name, or "<markup>" for inline XML.
    m_sError.clear();
    m_sFile = IsMarkup(xml) ? std::string("<markup>") : std::string(xml);
    m_xml = std::make_unique<pugi::xml_document>();
    if (!LoadDocument(*m_xml, xml, m_sError)) {
        sys::DebugTrace("skin %s: %s\r\n", m_sFile.c_str(), m_sError.c_str());
        // Dropping the document makes a later Create(callback, ...) fail without rebuilding from a
        // stale layout, and the error set here is kept.
        m_xml.reset();
        return nullptr;
    }
    return Create(callback, manager, parent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) {
    if (!m_xml) {
        if (m_sError.empty())
            m_sError = "nothing loaded";
        return nullptr;
    }
    // Each build starts with a clean error and a fresh include budget, so the kept document can be
    // built several times.
    m_sError.clear();
    m_nIncludes = 0;
    // Without a window the layout's own fonts and defaults still apply.
    CPaintManagerUI scratch;
    if (manager == nullptr)
        manager = &scratch;
    pugi::xml_node root = m_xml->document_element();
    pugi::xml_node first;
    if (std::string_view(root.name()) == "Window") {
        for (const pugi::xml_attribute& a : root.attributes()) {
            // Unknown <Window> attributes are reported but do not stop the build.
            if (!manager->SetWindowAttribute(a.name(), a.value())) {
                sys::DebugTrace("skin %s: unknown <Window> attribute %s=\"%s\"\r\n",
                                m_sFile.c_str(), a.name(), a.value());
            }
        }
        for (const pugi::xml_node& node : root.children()) {
            if (node.type() != pugi::node_element)
                continue;
            const std::string_view tag = node.name();
            if (tag == "Font") {
                // A font without an id attribute is added with id -1.
                manager->AddFont(node.attribute("id").as_int(-1), ReadFont(node),
                                 node.attribute("default").as_bool(false),
                                 node.attribute("shared").as_bool(false));
            } else if (tag == "Default") {
                // A <Default> without a name has no tag to apply to and is ignored.
                if (node.attribute("name")) {
                    manager->AddDefaultAttributeList(node.attribute("name").as_string(),
                                                     node.attribute("value").as_string(),
                                                     node.attribute("shared").as_bool(false));
                }
            } else if (tag == "Image" || tag == "Style") {
                // Image preloading and styles are not needed: images load on use.
            } else if (!first) {
                // Only the first element that is not Font, Default, Image or Style becomes the
                // root control. Later ones are reported and skipped.
                first = node;
            } else {
                sys::DebugTrace("skin %s: <Window> holds one root control; <%s> skipped\r\n",
                                m_sFile.c_str(), node.name());
            }
        }
        if (!first) {
            m_sError = "<Window> without a control";
            return nullptr;
        }
    } else {
        // A layout whose root is not <Window>, such as a list item, is itself the control.
        first = root;
    }
    CControlUI* control = Parse(first, manager, callback, 0);
    if (control == nullptr) {
        if (m_sError.empty())
            m_sError = std::string("cannot build <") + first.name() + ">";
        return nullptr;
    }
    if (parent != nullptr) {
        auto* container = dynamic_cast<CContainerUI*>(parent);
        // A parent that is not a container cannot take the tree, so the tree is deleted here and
        // the caller gets nullptr.
        if (container == nullptr || !container->Add(control)) {
            m_sError = "the parent takes no controls";
            if (container == nullptr)
                delete control;
            return nullptr;
        }
    }
    return control;
}

CControlUI* CDialogBuilder::Parse(const pugi::xml_node& node, CPaintManagerUI* manager,
                                  IDialogBuilderCallback* callback, int depth) {
    const std::string_view tag = node.name();
    if (depth > kMaxDepth) {
        sys::DebugTrace("skin %s: layout deeper than %d levels; <%s> skipped\r\n", m_sFile.c_str(),
                        kMaxDepth, node.name());
        return nullptr;
    }
    // An include yields the root control of the other layout, which the caller adds like any other
    // child.
    if (tag == "Include")
        return ParseInclude(node, manager, callback, depth);
    CControlUI* control = nullptr;
    // The window's callback is asked first, so it can replace a library tag with a kind of its
    // own.
    if (callback != nullptr)
        control = callback->CreateControl(tag);
    if (control == nullptr)
        control = CreateControlByTag(tag);
    if (control == nullptr) {
        sys::DebugTrace("skin %s: unknown control <%s> skipped\r\n", m_sFile.c_str(), node.name());
        return nullptr;
    }
    if (manager != nullptr) {
        // Tag-wide defaults are applied before the element's own attributes, so an attribute
        // written on the element wins.
        const std::string defaults = manager->GetDefaultAttributeList(tag);
        if (!defaults.empty())
            control->ApplyAttributeList(defaults);
    }
    for (const pugi::xml_attribute& a : node.attributes()) {
        if (!control->SetAttribute(a.name(), a.value())) {
            sys::DebugTrace("skin %s: <%s> ignores %s=\"%s\"\r\n", m_sFile.c_str(), node.name(),
                            a.name(), a.value());
        }
    }
    // Only containers take children. Children under any other kind are reported, and their own
    // subtrees are never built.
    auto* container = dynamic_cast<CContainerUI*>(control);
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (container == nullptr) {
            sys::DebugTrace("skin %s: <%s> holds no controls; <%s> skipped\r\n", m_sFile.c_str(),
                            node.name(), child.name());
            continue;
        }
        // A child that cannot be built returns nullptr and is skipped; its siblings are still
        // built.
        if (CControlUI* c = Parse(child, manager, callback, depth + 1)) {
            if (!container->Add(c)) {
                sys::DebugTrace("skin %s: <%s> refuses <%s>\r\n", m_sFile.c_str(), node.name(),
                                child.name());
            }
        }
    }
    return control;
}

CControlUI* CDialogBuilder::ParseInclude(const pugi::xml_node& node, CPaintManagerUI* manager,
                                         IDialogBuilderCallback* callback, int depth) {
    const std::string source = node.attribute("source").as_string();
    // The pre-increment means even rejected includes use up the budget; the 65th include in one
    // build is refused.
    if (source.empty() || ++m_nIncludes > kMaxIncludes) {
        sys::DebugTrace("skin %s: <Include> without source or nested too deep\r\n",
                        m_sFile.c_str());
        return nullptr;
    }
    pugi::xml_document doc;
    std::string error;
    // The source follows the same rules as Create: markup when it starts with '<', otherwise a
    // resource file.
    if (!LoadDocument(doc, source, error)) {
        sys::DebugTrace("skin %s: include %s: %s\r\n", m_sFile.c_str(), source.c_str(),
                        error.c_str());
        return nullptr;
    }
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) == "Window") {
        // An included <Window> layout gives its first element that is not Font, Default or Image.
        // Its fonts, defaults and window attributes are not applied.
        root = root.find_child([](const pugi::xml_node& n) {
            const std::string_view t = n.name();
            return n.type() == pugi::node_element && t != "Font" && t != "Default" && t != "Image";
        });
        if (!root)
            return nullptr;
    }
    return Parse(root, manager, callback, depth + 1);
}

}  // namespace quillon::skin
