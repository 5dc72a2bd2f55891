// Win32: the window icon from the executable's icon group, converted to RGBA pixels.
#include "platform/window_icon.h"

#include "platform/win32/wide.h"

#include <algorithm>
#include <utility>

namespace molvex::platform {

namespace {

constexpr WORD icon_group = 32512;

// The icon and the two bitmaps GetIconInfo hands out, released together.
struct IconParts {
    HICON icon = nullptr;
    ICONINFO info{};

    IconParts() = default;
    IconParts(const IconParts&) = delete;
    IconParts& operator=(const IconParts&) = delete;
    ~IconParts() {
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
        if (icon) ::DestroyIcon(icon);
    }
};

// The bitmap's pixels as 32-bit blue-green-red-x values, rows from the top.
std::optional<std::vector<std::uint8_t>> pixels_of(HBITMAP bitmap, LONG& width, LONG& height) {
    BITMAP shape{};
    if (!::GetObjectW(bitmap, sizeof shape, &shape) || shape.bmWidth < 1 || shape.bmHeight < 1) return std::nullopt;
    width = shape.bmWidth;
    height = shape.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    if (rows != height) return std::nullopt;
    return pixels;
}

}  // namespace

std::optional<IconPixels> load_window_icon() {
    int width = ::GetSystemMetrics(SM_CXICON);
    int height = ::GetSystemMetrics(SM_CYICON);
    if (width < 1) width = 32;
    if (height < 1) height = 32;

    IconParts parts;
    parts.icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_group), IMAGE_ICON,
                                                 width, height, LR_DEFAULTCOLOR));
    if (!parts.icon || !::GetIconInfo(parts.icon, &parts.info)) return std::nullopt;
    // A monochrome icon has no colour bitmap; it is not supported.
    if (!parts.info.hbmColor) return std::nullopt;

    LONG color_width = 0, color_height = 0;
    auto pixels = pixels_of(parts.info.hbmColor, color_width, color_height);
    if (!pixels) return std::nullopt;

    bool has_alpha = false;
    for (std::size_t i = 3; i < pixels->size() && !has_alpha; i += 4) has_alpha = (*pixels)[i] != 0;
    if (!has_alpha) {
        // The mask's set bits are transparent; as 32-bit pixels they read white.
        LONG mask_width = 0, mask_height = 0;
        const auto mask = pixels_of(parts.info.hbmMask, mask_width, mask_height);
        if (!mask) return std::nullopt;
        const std::size_t shared = std::min(pixels->size(), mask->size()) / 4;
        for (std::size_t i = 0; i < shared; ++i) (*pixels)[4 * i + 3] = (*mask)[4 * i] == 0 ? 255 : 0;
    }
    for (std::size_t i = 0; i + 3 < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
    return IconPixels{std::move(*pixels), static_cast<std::uint32_t>(color_width),
                      static_cast<std::uint32_t>(color_height)};
}

}  // namespace molvex::platform
