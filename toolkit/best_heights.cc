#include "toolkit/best_heights.h"
#include "toolkit/connection.h"

int MLButtonBestHeight(MLConnection* conn)
{
    if (!conn)
        return 0;
    const MLFontRec* font = conn->common.font ? conn->common.font : conn->default_font;
    if (!font || !font->font)
        return 0;
    // An empty label with a one-pixel bevel: the text line plus the
    // descent again below it and two pixels of bevel room above and below.
    return font->font->ascent + 2 * font->font->descent + 4;
}

int MLMenuBarBestHeight(MLConnection* conn)
{
    return conn ? conn->button_best_height + 4 * conn->common.shadowWidth : 0;
}

int MLButtonBoxBestHeight(MLConnection* conn)
{
    return conn ? conn->button_best_height + 14 : 0;
}
