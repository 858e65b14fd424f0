// Carries the common look to the connection: colour sets, selection atoms,
// best heights and the connection settings every object class reads.
#include "toolkit/drawing/best_heights.h"
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing_util.h"
#include "toolkit/object/object.h"
#include "toolkit/resources/resources.h"
#include "toolkit/runtime/runtime.h"

#include <cstring>

namespace {

// Pairs this setup adds at most before the caller's.
constexpr int kOwnPairs = 15;

}  // namespace

// Collects pairs into one list and applies them with a single `MLChangeConnection` call.
// `objects_use_active` chooses which colour set describes objects; `other` is the remaining set.
int ml_common_setup(MLConnection* conn, MLArg* args, int count, int objects_use_active) {
    if (!conn || count < 0 || (count > 0 && !args)) return 0;
    // At most 11 own pairs are added below: one for atoms, six for colour or three for monochrome,
    // and four shared. The caller's `count` pairs follow them.
    MLArg* list = static_cast<MLArg*>(MemCalloc((static_cast<size_t>(count) + kOwnPairs) * sizeof(MLArg)));
    if (!list) return 0;
    int n = 0;
    auto add = [&](long code, intptr_t value) { list[n++] = {code, value}; };

    // Recomputes the three colour sets from the colour names already in `conn->common`.
    MLGetCommonColors(conn);
    const MLColorSet& objects = objects_use_active ? conn->active_colors : conn->normal_colors;
    const MLColorSet& other = objects_use_active ? conn->normal_colors : conn->active_colors;

    // The pair stores a pointer into this stack array, which is valid only until return.
    // `MLChangeConnection` is called before then. The extra entry keeps a zero after the last
    // parsed atom.
    Atom atoms[MLMaxSelectionAtoms + 1] = {};
    if (conn->common.stringSelections &&
        MLParseAtoms(conn, conn->common.stringSelections, atoms, MLMaxSelectionAtoms, 0) > 0)
        add(MLArgSelectionAtoms, reinterpret_cast<intptr_t>(atoms));

    // The best heights are stored straight on the connection rather than passed as pairs, so they
    // reflect its state before the pairs apply.
    conn->button_best_height = static_cast<int16_t>(MLButtonBestHeight(conn));
    conn->menubar_best_height = static_cast<int16_t>(MLMenuBarBestHeight(conn));
    conn->buttonbox_best_height = static_cast<int16_t>(MLButtonBoxBestHeight(conn));

    // Deeper screens get pixels. Monochrome ones get tiles instead: the background tile comes from
    // the other set, the select tile from the normal set, and the insensitive tile from the
    // objects' set.
    if (conn->depth > 2) {
        add(MLArgBackgroundTile, static_cast<intptr_t>(objects.background_pixmap));
        add(MLArgSelectPixel, static_cast<intptr_t>(objects.top_shadow));
        add(MLArgInsensitivePixel, static_cast<intptr_t>(objects.top_shadow));
        add(MLArgSolidBackground, static_cast<intptr_t>(objects.top_shadow));
        add(MLArgBackgroundFillPixel, static_cast<intptr_t>(objects.base));
        // An armed pixel is added only when the set has its own select colour. When none was
        // allocated, select was set to the bottom shadow and this pair is left out.
        if (objects.select != objects.bottom_shadow) add(MLArgArmedPixel, static_cast<intptr_t>(objects.select));
    } else {
        add(MLArgBackgroundTile, static_cast<intptr_t>(other.background_pixmap));
        add(MLArgSelectTile, static_cast<intptr_t>(conn->normal_colors.background_pixmap));
        add(MLArgInsensitiveTile, static_cast<intptr_t>(objects.background_pixmap));
    }
    if (conn->foreground_colors.base != MLNoPixel)
        add(MLArgForeground, static_cast<intptr_t>(conn->foreground_colors.base));
    if (objects.base != MLNoPixel) add(MLArgHighlightPixel, static_cast<intptr_t>(objects.base));
    add(MLArgTopShadowPixel, static_cast<intptr_t>(objects.top_shadow));
    add(MLArgBottomShadowPixel, static_cast<intptr_t>(objects.bottom_shadow));

    // The caller's pairs come last so that they win.
    if (count > 0) memcpy(list + n, args, static_cast<size_t>(count) * sizeof(MLArg));
    MLChangeConnection(conn, list, n + count);
    // The list is freed after the call, while the atoms array is still in scope.
    MemFree(list);
    return 1;
}

int MLCommonSetup(MLConnection* conn, MLArg* args, int count) { return ml_common_setup(conn, args, count, 0); }

int MLCommonWMSetup(MLConnection* conn, MLArg* args, int count) { return ml_common_setup(conn, args, count, 1); }
