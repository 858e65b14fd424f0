// Reading the window manager's global settings and deriving the values that
// have no resource of their own.
#include <X11/keysym.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "toolkit/display/connection.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

WmResourceValues wm_resources;

namespace {

constexpr long NOT_GIVEN = -1;
constexpr long ICON_IMAGE_MAXIMUM_DEFAULT = 50;
constexpr long RESIZE_BORDER_DEFAULT = 9;
constexpr long ICON_PLACEMENT_BOX = 0;   // left top, filling rows
constexpr long ICON_PLACEMENT_ROOT = 6;  // bottom left, filling rows
constexpr long MOVE_THRESHOLD_MAX = 10;

// Reads rows under {name, row, end} and {class, row, end}.
int read_rows(MLConnection* conn, XrmQuark name, XrmQuark class_name, const MLResourceRow* rows, int count) {
    XrmQuark names[3] = {name, NULLQUARK, NULLQUARK};
    XrmQuark classes[3] = {class_name, NULLQUARK, NULLQUARK};
    return MLGetSResources(conn, names, classes, 1, &wm_resources, rows, count);
}

int read_fallback(MLConnection* conn, WmFallbackRow which) {
    return read_rows(conn, conn->name_quark, conn->class_quark, &wm_fallback_rows[which], 1);
}

// A second reading under another name and class: only the settings the
// database holds under them change; the others keep the first reading.
void reread_rows(MLConnection* conn, XrmQuark name, XrmQuark class_name, const MLResourceRow* rows, int count) {
    for (int i = 0; i < count; ++i) {
        const MLResourceRow& row = rows[i];
        XrmQuark names[3] = {name, XrmStringToQuark(reinterpret_cast<const char*>(row.name)), NULLQUARK};
        XrmQuark classes[3] = {class_name, XrmStringToQuark(reinterpret_cast<const char*>(row.class_name)), NULLQUARK};
        // Without a default text the reader succeeds only on a value it found.
        void* found = nullptr;
        if (!ml_get_resource_row(conn, names, classes, row.converter, &found, nullptr)) continue;
        void* slot = reinterpret_cast<char*>(&wm_resources) + row.offset;
        if (row.converter == MLCvtFont) MLFreeFont(*static_cast<MLFontRec**>(slot));
        std::memcpy(slot, &found, sizeof found);
    }
}

void derive_icon_image_maximum(MLConnection* conn) {
    if (wm_resources.iconImageMaximum) {
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        int given = XParseGeometry(wm_resources.iconImageMaximum, &x, &y, &width, &height);
        if (given & WidthValue) wm_resources.iconImageMaxWidth = width;
        if (given & HeightValue) wm_resources.iconImageMaxHeight = height;
    } else {
        read_fallback(conn, WM_FALLBACK_ICON_BITMAP_WIDTH);
        read_fallback(conn, WM_FALLBACK_ICON_BITMAP_HEIGHT);
    }
    if (wm_resources.iconImageMaxWidth < 1) wm_resources.iconImageMaxWidth = ICON_IMAGE_MAXIMUM_DEFAULT;
    if (wm_resources.iconImageMaxHeight < 1) wm_resources.iconImageMaxHeight = ICON_IMAGE_MAXIMUM_DEFAULT;
}

}  // namespace

int wm_init_resources() {
    MLConnection* conn = wm_conn;
    if (!conn || !conn->display) return 0;

    // The look shared with the toolkit, with the window manager's own defaults.
    const char* overrides[14] = {};
    unsigned long override_mask = MLSetWMCommonDefaults(conn, overrides);
    if (!MLGetCommonResources(conn, override_mask, overrides, 0x5)) return 0;
    MLGetOldCommonWMDefaults(conn);

    // Stippled titles are the default only where grey shades can be told apart.
    std::vector<MLResourceRow> rows(wm_resource_rows, wm_resource_rows + wm_resource_row_count);
    for (MLResourceRow& row : rows)
        if (row.offset == offsetof(WmResourceValues, stippleTitles))
            row.default_text = conn->visual_class > GrayScale ? "on" : "off";

    wm_resources = WmResourceValues{};
    wm_resources.focusAutoRaise = NOT_GIVEN;
    wm_resources.iconPlacement = NOT_GIVEN;
    read_rows(conn, conn->name_quark, conn->class_quark, rows.data(), static_cast<int>(rows.size()));

    if (wm_resources.loadMwmResources) {
        XrmQuark name = XrmStringToQuark("mwm");
        XrmQuark class_name = XrmStringToQuark("Mwm");
        reread_rows(conn, name, class_name, rows.data(), static_cast<int>(rows.size()));
        // Every later lookup, per-client resources too, is made under these.
        conn->name_quark = wm_quarks[0] = name;
        conn->class_quark = wm_quarks[1] = class_name;
    }

    if (wm_resources.resizeBorderWidth < 0) {
        read_fallback(conn, WM_FALLBACK_FRAME_BORDER_WIDTH);
        if (wm_resources.resizeBorderWidth < 0) wm_resources.resizeBorderWidth = RESIZE_BORDER_DEFAULT;
    }

    if (wm_resources.iconPlacement < 0) {
        read_fallback(conn, WM_FALLBACK_ICON_DIRECTION);
        if (wm_resources.iconPlacement < 0)
            wm_resources.iconPlacement = wm_resources.useIconBox ? ICON_PLACEMENT_BOX : ICON_PLACEMENT_ROOT;
    }

    if (wm_resources.keyboardFocusPolicy == WM_FOCUS_EXPLICIT) {
        wm_resources.keyboardFocusPolicy = WM_FOCUS_CLICK;
        wm_resources.explicitFocus = 1;
    }

    if (wm_resources.focusAutoRaise == NOT_GIVEN) {
        read_fallback(conn, WM_FALLBACK_RAISE_FOCUS);
        if (wm_resources.focusAutoRaise == NOT_GIVEN)
            wm_resources.focusAutoRaise = wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK;
    }

    // Borders can only show the focus through their look on a deep screen.
    if (DefaultDepth(conn->display, conn->screen) > 1) wm_resources.flashBorders = 1;

    if (!wm_resources.iconFont) wm_resources.iconFont = MLRefFont(conn->common.font);

    if (wm_resources.modifier == 0) {
        unsigned int meta = wm_keysym_modifier_of(conn, XK_Meta_L, XK_Meta_R);
        wm_resources.modifier = meta ? meta : Mod1Mask;
    }

    derive_icon_image_maximum(conn);

    wm_resources.moveThreshold = std::clamp(wm_resources.moveThreshold, 0L, MOVE_THRESHOLD_MAX);
    return 1;
}
