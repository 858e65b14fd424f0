// Sizes every menu drawing and layout step derives from the menu font and
// the menu's own shadow, margin and indicator size.
#pragma once

#include <X11/Xlib.h>

struct MLMenu;

struct MLMenuMetrics {
    XFontStruct* font;  // the menu font, null when none could be had
    int ascent, descent;
    int shadow, margin, indicator;
    int entry_height;  // ascent + descent + 3 x margin, at least 1
    int pad;           // room left of a label: shadow + 2 x margin + indicator + (ascent + descent) / 2
};

MLMenuMetrics ml_menu_metrics(const MLMenu* menu);
int ml_menu_text_width(const MLMenuMetrics& metrics, const char* text);

// Makes the pinned copy's window a top-level window the window manager can
// frame and close: name, class and WM_DELETE_WINDOW.
void ml_menu_set_up_copy_window(MLMenu* copy);
