// Character classes of a connection: one class number per Latin-1 code,
// used to select text word by word.
#pragma once

struct MLConnection;

// Applies a list of "low-high:class" / "low:class" elements; null or empty
// text restores the default table. 0, or -1 after a fatal syntax error
// (elements before it stay applied).
int MLSetCharacterClass(MLConnection* conn, const char* text);
