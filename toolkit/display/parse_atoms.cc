// Turns a list of atom names into atoms with one round trip.
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing_util.h"

#include <cstring>
#include <string>
#include <vector>

int MLParseAtoms(MLConnection* conn, const char* text, Atom* atoms, int capacity, int only_if_exists) {
    // Splits on space, tab, comma and bar. Empty tokens and names over 255 characters are dropped
    // silently. All names are interned in one XInternAtoms call.
    if (!conn || !conn->display || !text || !atoms || capacity < 1) return 0;
    constexpr size_t kLongestName = 255;
    static const char kSeparators[] = " \t,|";
    std::vector<std::string> tokens;
    for (const char* p = text; *p;) {
        size_t length = strcspn(p, kSeparators);
        if (length >= 1 && length <= kLongestName) tokens.emplace_back(p, length);
        p += length;
        if (*p) p++;
    }
    if (tokens.empty()) return 0;
    std::vector<char*> names;
    for (std::string& token : tokens) names.push_back(token.data());
    std::vector<Atom> interned(names.size(), None);
    XInternAtoms(conn->display, names.data(), static_cast<int>(names.size()), only_if_exists ? True : False,
                 interned.data());
    int stored = 0;
    for (Atom atom : interned) {
        // With only_if_exists, unknown names come back None and are skipped, so later atoms move
        // up and the count can be below the token count. Atoms past capacity are discarded.
        if (atom != None && stored < capacity) atoms[stored++] = atom;
    }
    return stored;
}
