// Dialog templates in their binary form, the classic and the extended layout a resource compiler
// writes: read, changed and written again where a template is stored in a file (the driver's
// language cache), and turned back into a DialogTemplate to build the dialog from.
#pragma once

#include "platform/mfc/resources.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvia::mfc {

// A name field: 0xFFFF and an ordinal, or a zero-terminated UTF-16 text.
struct TemplateName {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::u16string text;
};

struct DialogItemImage {
    DWORD helpId = 0; // extended form only
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0; // 16 bits in the classic form
    TemplateName windowClass;
    TemplateName title;
    std::vector<std::uint8_t> creationData;
};

struct DialogImage {
    bool extended = false;
    WORD version = 1; // extended form only
    DWORD helpId = 0; // extended form only
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName windowClass;
    std::u16string caption;
    // Present when the style has DS_SETFONT; weight, italic and charset in the extended form only.
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string face;
    std::vector<DialogItemImage> items;
};

// Null for bytes that are not a whole template (every field and text inside the bytes).
std::optional<DialogImage> parseDialogImage(std::span<const std::uint8_t> bytes);
// The bytes of the template; every control starts on a 4-byte boundary.
std::vector<std::uint8_t> writeDialogImage(const DialogImage& image);
// A layer template in binary form: the standard classes as their ordinals, WS_CHILD and
// WS_VISIBLE as the dialog adds them, DS_SETFONT when the template names a font.
DialogImage imageOf(const DialogTemplate& dialog, bool extended = false);

// A DialogTemplate with its own texts, made from a binary template.
class OwnedDialogTemplate {
public:
    const DialogTemplate& get() const { return m_template; }

private:
    friend std::unique_ptr<OwnedDialogTemplate> templateFromImage(const DialogImage& image);
    const char* keep(const std::u16string& text);

    DialogTemplate m_template{};
    std::deque<std::string> m_texts; // stable addresses for the template's pointers
};

// Null when a control's class is an ordinal the layer has no class for.
std::unique_ptr<OwnedDialogTemplate> templateFromImage(const DialogImage& image);

} // namespace orvia::mfc
