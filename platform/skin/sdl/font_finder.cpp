/*
 * Resolves a face name, weight and slant to a font file through fontconfig and remembers the
 * answer. Match asks fontconfig for the requested family, then the default face, then sans-serif.
 * It also reports whether the chosen file lacks the bold or italic asked for. FindFont turns an
 * empty name into the default face and serves repeat requests from a process-wide cache guarded by
 * a mutex.
 */
#include "platform/skin/sdl/font_finder.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

namespace quillon::skin::sdl {

namespace {

FontFile Match(const std::string& family, bool bold, bool italic) {
    FontFile result;
    if (!FcInit())
        return result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return result;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The default face comes next, so an unknown face falls back to it rather
    // than to whatever fontconfig ranks first.
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(std::string(kDefaultFace).c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    // Weight and slant steer the choice; the matched file's own values read below decide whether
    // they must be synthesised.
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &status);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            result.path = reinterpret_cast<const char*>(file);
            int index = 0;
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
                result.index = index;
            }
            int weight = FC_WEIGHT_REGULAR;
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            int slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            // A bold request met by a face lighter than demibold, such as a regular file, is
            // flagged for synthetic bold.
            result.synthesiseBold = bold && weight < FC_WEIGHT_DEMIBOLD;
            result.synthesiseItalic = italic && slant == FC_SLANT_ROMAN;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

}  // namespace

FontFile FindFont(std::string_view face, bool bold, bool italic) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, bool, bool>, FontFile> cache;
    // The name is normalised before the lookup, so an empty face and the default face's name share
    // one cache entry.
    std::string family = face.empty() ? std::string(kDefaultFace) : std::string(face);
    std::lock_guard lock(mutex);
    auto key = std::make_tuple(family, bold, italic);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // The match runs while the lock is held. A failed match (empty path) is cached too, so it is
    // not retried.
    FontFile found = Match(family, bold, italic);
    cache.emplace(std::move(key), found);
    return found;
}

}  // namespace quillon::skin::sdl
