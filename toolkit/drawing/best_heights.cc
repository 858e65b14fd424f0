/*
 * Computes the natural heights of buttons, menu bars and button boxes for a connection. The button
 * height comes from MLButtonSizes with an empty label in the connection's common font, or its
 * default font. The menu bar and button box heights are derived from conn->button_best_height, a
 * stored value, so they reflect whatever height was stored there.
 */
#include "toolkit/drawing/best_heights.h"
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"

int MLButtonBestHeight(MLConnection* conn) {
    if (!conn) return 0;
    MLFontRec* font = conn->common.font ? conn->common.font : conn->default_font;
    // An empty label with a one-pixel bevel: ascent + 2 descents + 4.
    int16_t height = 0;
    // No label, zero padding and a bevel of 1. Only the height output is requested.
    MLButtonSizes(font, nullptr, 0, 0, 0, 1, nullptr, &height, nullptr, nullptr, nullptr, nullptr);
    return height;
}

int MLMenuBarBestHeight(MLConnection* conn) {
    return conn ? conn->button_best_height + 4 * conn->common.shadowWidth : 0;
}

int MLButtonBoxBestHeight(MLConnection* conn) { return conn ? conn->button_best_height + 14 : 0; }
