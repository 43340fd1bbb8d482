#pragma once
// IPainter on an SDL_Renderer. Works with the software renderer (a window's
// surface or any SDL_Surface), which is what tests and benchmarks use.
// Images come through SDL2_image and are cached by path; text comes through
// SDL2_ttf with fonts found by fontconfig, and rendered lines are cached.

#include <SDL2/SDL.h>

#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/skin/painter.h"

typedef struct _TTF_Font TTF_Font;

namespace quillon::skin::sdl {

class SdlPainter final : public IPainter {
  public:
    // `renderer` is not owned and must outlive the painter.
    explicit SdlPainter(SDL_Renderer* renderer);
    ~SdlPainter() override;
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    // Folder that relative image paths are resolved against.
    void SetResourcePath(const std::filesystem::path& folder);
    const std::filesystem::path& ResourcePath() const { return resourcePath_; }

    void PushClip(const Rect& rect) override;
    void PopClip() override;

    void FillRect(const Rect& rect, Color color) override;
    void FillRoundRect(const Rect& rect, int radius, Color color) override;
    void DrawRect(const Rect& rect, int width, Color color) override;
    void DrawRoundRect(const Rect& rect, int radius, int width, Color color) override;
    void DrawLine(int x0, int y0, int x1, int y1, int width, Color color) override;
    bool DrawImage(const Rect& controlRect, const ImageDraw& image) override;
    void DrawText(const Rect& rect, std::string_view utf8, const FontSpec& font, Color color,
                  unsigned style) override;
    Size MeasureText(std::string_view utf8, const FontSpec& font, int width) override;

    // Height of one line of text in the font.
    int LineHeight(const FontSpec& font);
    // Size of an image file, {0, 0} when it cannot be loaded.
    Size ImageSize(const std::string& file);

    // Drops cached images and text (after the renderer lost its textures).
    void ClearCaches();
    std::size_t CachedImageCount() const { return images_.size(); }
    std::size_t CachedTextCount() const { return textIndex_.size(); }
    // Limits the number of cached text lines (least recently used go first).
    void SetTextCacheLimit(std::size_t limit);

  private:
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    struct Image {
        std::unique_ptr<SDL_Surface, SurfaceDeleter> surface;  // ARGB8888, for scaled copies
        TexturePtr texture;                                    // null: the file could not be loaded
        int width = 0, height = 0;
    };
    // A part of an image scaled to a destination size.
    struct ScaledEntry {
        std::string key;
        TexturePtr texture;
        std::size_t pixels = 0;
    };
    struct TextEntry {
        std::string key;
        TexturePtr texture;
        int width = 0, height = 0;
    };
    struct FontDeleter {
        void operator()(TTF_Font* f) const;
    };

    bool ClippedOut() const { return clipped_out_; }
    void ApplyClip();
    void SetColor(Color color, float coverage = 1.0f);
    // Fills the horizontal pixel span [a, b) of row y, blending partly covered end pixels.
    void FillSpan(int y, float a, float b, Color color);
    const Image& LoadImage(const std::string& file, std::string* key = nullptr);
    // Copies `src` of the image into `dst`, scaling through the scaled cache.
    void CopyImagePart(const std::string& key, const Image& image, const SDL_Rect& src,
                       const SDL_Rect& dst);
    SDL_Texture* Scaled(const std::string& key, const Image& image, const SDL_Rect& src, int w,
                        int h);
    TTF_Font* Font(const FontSpec& font);
    int TextWidth(TTF_Font* font, std::string_view utf8);
    const TextEntry* RenderLine(TTF_Font* font, const std::string& fontKey, std::string_view line);

    SDL_Renderer* renderer_;
    std::filesystem::path resourcePath_;
    std::vector<Rect> clips_;
    bool clipped_out_ = false;

    std::unordered_map<std::string, Image> images_;
    std::list<ScaledEntry> scaledLru_;  // most recently used first
    std::unordered_map<std::string, std::list<ScaledEntry>::iterator> scaledIndex_;
    std::size_t scaledPixels_ = 0;
    std::map<std::string, std::unique_ptr<TTF_Font, FontDeleter>> fonts_;

    std::list<TextEntry> textLru_;  // most recently used first
    std::unordered_map<std::string, std::list<TextEntry>::iterator> textIndex_;
    std::size_t textLimit_ = 1024;
    bool ttfStarted_ = false;
};

}  // namespace quillon::skin::sdl
