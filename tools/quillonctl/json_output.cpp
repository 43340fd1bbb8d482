/*
 * Turns the config, profile, slot and simulated-device records into ordered JSON, so keys come out
 * in the order they are listed. Fixed-size arrays go through Array, which pushes one JSON value
 * per element. Two-dimensional byte arrays go through HexPages, which gives one lowercase hex
 * string per row. ProfileToJson builds each slot with ButtonToJson. Name fields are turned into
 * UTF-8 strings by NameToUtf8.
 */
#include "tools/quillonctl/json_output.h"

#include <span>

#include "data/function_codes.h"
#include "data/names.h"

namespace quillon::ctl {
namespace {

// Taking the array by reference keeps N, so the whole fixed array is walked: {3, 1, 2} becomes [3,
// 1, 2].
template <typename T, std::size_t N>
Json Array(const T (&values)[N]) {
    Json out = Json::array();
    for (const T& v : values) {
        out.push_back(v);
    }
    return out;
}

// Each row of N bytes becomes 2N characters, high nibble first: the row {0x0A, 0xF0} becomes
// "0af0".
template <std::size_t M, std::size_t N>
Json HexPages(const std::uint8_t (&pages)[M][N]) {
    static constexpr char kDigits[] = "0123456789abcdef";
    Json out = Json::array();
    for (const auto& page : pages) {
        std::string hex;
        for (const std::uint8_t byte : page) {
            // A uint8_t shifted right by 4 is 0..15, so both indexes stay inside the 16 digits.
            hex.push_back(kDigits[byte >> 4]);
            hex.push_back(kDigits[byte & 0x0F]);
        }
        out.push_back(hex);
    }
    return out;
}

}  // namespace

// buttonTable is copied entry by entry into a JSON array, while distanceValues is handed to the
// JSON library whole. m_iVer_H and m_iVer_L appear under the shorter keys verH and verL.
Json AppConfigToJson(const AppConfig& config) {
    Json buttons = Json::array();
    for (const auto& entry : config.buttonTable) {
        buttons.push_back(entry);
    }
    return {
        {"vid", config.vid},
        {"pid", config.pid},
        {"sensor", config.sensor},
        {"distance", config.distance},
        {"distanceMin", config.distanceMin},
        {"distanceMax", config.distanceMax},
        {"verH", config.m_iVer_H},
        {"verL", config.m_iVer_L},
        {"updateCheck", config.updateCheck},
        {"buttonTable", buttons},
        {"distanceValues", config.distanceValues},
    };
}

Json ButtonToJson(const ButtonFunction& slot) {
    // An empty menu name means no menu item selects this code, and it is written as null below.
    const std::string_view menuName = FunctionMenuName(slot.code);
    Json actions = Json::array();
    // Only the first SlotActionCount(slot) actions are written. std::span::first requires that
    // count to be no larger than the actions array.
    for (const MacroAction& a : std::span(slot.actions).first(SlotActionCount(slot))) {
        actions.push_back(
            {{"keyCode", a.keyCode}, {"kind", a.kind}, {"delay", a.delay}, {"x", a.x}, {"y", a.y}});
    }
    Json bullets = Json::array();
    // The same applies to bullets, with SlotBulletCount as the limit.
    for (const BulletStep& b : std::span(slot.bullets).first(SlotBulletCount(slot))) {
        bullets.push_back({{"x", b.x}, {"y", b.y}, {"delay", b.delay}});
    }
    return {
        {"slotIndex", slot.slotIndex},
        {"code", slot.code},
        {"function", menuName.empty() ? Json(nullptr) : Json(menuName)},
        {"dirName", NameToUtf8(slot.dirName)},
        {"itemName", NameToUtf8(slot.itemName)},
        {"gunIndex", slot.gunIndex},
        {"macroIndex", slot.macroIndex},
        {"repeatMode", slot.repeatMode},
        {"modifiers", slot.modifiers},
        {"keyCode", slot.keyCode},
        {"stepCount", slot.stepCount},
        {"itemParam", slot.itemParam},
        {"gunColor", slot.gunColor},
        {"actions", actions},
        {"bullets", bullets},
    };
}

// Slots are written in array order, each through ButtonToJson, after the header fields.
Json ProfileToJson(const ProfileData& p) {
    Json buttons = Json::array();
    for (const ButtonFunction& slot : p.buttons) {
        buttons.push_back(ButtonToJson(slot));
    }
    return {
        {"name", NameToUtf8(p.name)},
        {"pointerSpeed", p.pointerSpeed},
        {"scrollLines", p.scrollLines},
        {"doubleClickSpeed", p.doubleClickSpeed},
        {"enhancePrecision", p.enhancePrecision},
        {"onePageScroll", p.onePageScroll},
        {"reserved120", p.reserved120},
        {"reserved124", p.reserved124},
        {"reportRate", p.reportRate},
        {"currentStage", p.currentStage},
        {"stageDpi", Array(p.stageDpi)},
        {"stageDpiY", Array(p.stageDpiY)},
        {"stageEnabled", Array(p.stageEnabled)},
        {"stageColors", Array(p.stageColors)},
        {"lightMode", p.lightMode},
        {"lightBrightness", p.lightBrightness},
        {"lightSpeed", p.lightSpeed},
        {"colorMode", p.colorMode},
        {"lightLength", p.lightLength},
        {"lightColor", p.lightColor},
        {"reserved264", Array(p.reserved264)},
        {"cycleColors", Array(p.cycleColors)},
        {"liftOffLevel", p.liftOffLevel},
        {"distanceOption", p.distanceOption},
        {"keyResponse", p.keyResponse},
        {"stageCount", p.stageCount},
        {"reserved314", Array(p.reserved314)},
        {"reserved328", p.reserved328},
        {"buttonMode", p.buttonMode},
        {"buttons", buttons},
    };
}

// Plain numbers stay numbers and byte arrays become number lists through Array. Only keyMap and
// pages, being two-dimensional, become hex strings through HexPages.
Json SimStateToJson(const PelmontSimState& s) {
    return {
        {"reportRate", s.reportRate},
        {"buttonSet", s.buttonSet},
        {"register3", Array(s.register3)},
        {"liftOff", s.liftOff},
        {"keyResponse", s.keyResponse},
        {"rangeFlags", s.rangeFlags},
        {"currentStage", s.currentStage},
        {"color", Array(s.color)},
        {"lighting", Array(s.lighting)},
        {"cycleColors", Array(s.cycleColors)},
        {"stageColors", Array(s.stageColors)},
        {"recoilColors", Array(s.recoilColors)},
        {"stageCount", s.stageCount},
        {"dpiCodes", Array(s.dpiCodes)},
        {"keyMap", HexPages(s.keyMap)},
        {"pages", HexPages(s.pages)},
        {"versionHigh", s.versionHigh},
        {"versionLow", s.versionLow},
        {"plugged", s.plugged},
        {"featureOpen", s.featureOpen},
        {"reportOpen", s.reportOpen},
        {"monitorOpen", s.monitorOpen},
        {"transfers", s.transfers},
        {"rejected", s.rejected},
    };
}

}  // namespace quillon::ctl
