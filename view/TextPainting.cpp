// Glyphs rendered once per size by FreeType as one-bit bitmaps and drawn with glBitmap, so
// that they take the lit raster colour and count as bitmaps in selection and feedback.
#include "view/TextPainting.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <utility>
#include <vector>

namespace {

// Holds one glyph in the form glBitmap takes it: `left` and `bottom` are its origin offsets and
// `advance` is in whole pixels.
struct Glyph {
    std::vector<GLubyte> rows; // bottom row first, as glBitmap takes them
    int width = 0, height = 0;
    float left = 0, bottom = 0, advance = 0;
};

class Font {
public:
    Font() {
        if (FT_Init_FreeType(&library_) != 0)
            return;
        loaded_ = FT_New_Face(library_, labelFontPath, 0, &face_) == 0;
    }
    ~Font() {
        if (loaded_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool loaded() const { return loaded_; }

    // Renders each (size, character) pair only on its first request; a failed render leaves a
    // cached empty glyph that draws nothing. The returned reference stays valid because std::map
    // does not move its elements when others are added.
    const Glyph& glyph(int size, unsigned char c) {
        auto [it, added] = glyphs_.try_emplace({size, c});
        if (added)
            render(size, c, it->second);
        return it->second;
    }

private:
    void render(int size, unsigned char c, Glyph& glyph) {
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) != 0 ||
            FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return;
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // FreeType gives the advance in 26.6 fixed point, so 640 becomes 10 pixels.
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0 || bitmap.rows == 0)
            return;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.left = static_cast<float>(-slot->bitmap_left);
        // Counts the rows below the baseline: a bitmap 12 rows high whose top is 10 rows above the
        // baseline gives 2.
        glyph.bottom = static_cast<float>(glyph.height - slot->bitmap_top);
        // Rows are packed without padding, so a width of 10 pixels takes (10 + 7) / 8 = 2 bytes.
        const auto rowBytes = static_cast<std::size_t>((glyph.width + 7) / 8);
        glyph.rows.resize(rowBytes * static_cast<std::size_t>(glyph.height));
        for (int r = 0; r < glyph.height; ++r) {
            // Steps through the source by `pitch`, which can be larger than `rowBytes`.
            const unsigned char* source =
                bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
            // FreeType stores the top row first, so source row r goes to row height - 1 - r.
            std::copy(source, source + rowBytes,
                      glyph.rows.begin() +
                          static_cast<std::ptrdiff_t>(rowBytes) * (glyph.height - 1 - r));
        }
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool loaded_ = false;
    std::map<std::pair<int, unsigned char>, Glyph> glyphs_;
};

Font& font() {
    static Font shared;
    return shared;
}

} // namespace

bool freeTypeFontAvailable() {
    return font().loaded();
}

void paintFreeTypeText(const char* text, int length, int size) {
    Font& shared = font();
    if (!shared.loaded() || size < 1)
        return;
    // The packed rows need an unpack alignment of 1, so the caller's alignment is saved here and
    // restored at the end.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int k = 0; k < length; ++k) {
        const Glyph& g = shared.glyph(size, static_cast<unsigned char>(text[k]));
        // A glyph with no bitmap, such as a space, still moves the raster position by its advance.
        glBitmap(g.width, g.height, g.left, g.bottom, g.advance, 0.0f,
                 g.rows.empty() ? nullptr : g.rows.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
