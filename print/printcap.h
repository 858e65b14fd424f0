// Reader of the printcap database, in the termcap style: an entry is found
// by any of its '|'-separated names, continued lines are joined, a last
// field "tc=name" splices in the capabilities of another entry, and the
// getters read string, numeric and flag capabilities of the current entry.
#pragma once

// Longest entry, in characters; an entry buffer holds one more for the
// terminator.
constexpr int printcap_entry_max = 4096;
constexpr int printcap_buffer_size = printcap_entry_max + 1;

// The database file. Every open of the reader goes through this one
// setting; tests point it at a fixture.
extern const char* printcap_file;

// The entry the getters work on.
extern char* tbuf;

// Finds the entry called `name` and leaves it in `bp` (printcap_buffer_size
// bytes). 1 found, 0 not found or a failed "tc=" splice, -1 the file cannot
// be opened.
int pgetent(char* bp, const char* name);

// The decoded string capability `id`, copied to *area, which is advanced
// past it; null when absent or cancelled with '@'.
char* pgetstr(const char* id, char** area);
// The numeric capability `id`, or -1 when absent or cancelled.
int pgetnum(const char* id);
// 1 when the flag `id` is present, 0 when absent or cancelled.
int pgetflag(const char* id);

// Sequential reading: the next entry of the file in `bp` (1), 0 at the end
// of the file (which is then closed), -1 when the file cannot be opened.
int getprent(char* bp);
void endprent();

// Parts of the lookup, exposed for the getters and for tests.
int pnamatch(const char* name);
int pnchktc();
char* pskip(char* bp);
char* pdecode(char* str, char** area);
