// Natural heights of buttons, button boxes and menu bars in the
// connection's look.
#pragma once

struct MLConnection;

// Height of an empty button in the connection's font: ascent + 2 descents + 4.
int MLButtonBestHeight(MLConnection* conn);
// The connection's button height + 4 shadow widths.
int MLMenuBarBestHeight(MLConnection* conn);
// The connection's button height + 14.
int MLButtonBoxBestHeight(MLConnection* conn);
