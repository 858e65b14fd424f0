// Building a simple dialogue: symbol, message, buttons, fixed size and the
// window-manager properties that keep it that size.
#include <X11/Xutil.h>
#include <algorithm>

#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "toolkit/widgets/dialogue.h"

namespace {

// Same base margin as in dialogue.cc; wide_margins there compares the dialogue's margin with it.
constexpr int kMargin = 6;
constexpr int kBitmapGap = 6;  // extra room between the symbol and the message
constexpr int kBelowMessage = 12;
// Motif functions: the "all" bit, and resize and maximize.
constexpr long kFunctionsAll = 0x1;
// The functions default below (0x13) is this pair plus the all bit.
constexpr long kResizeMaximize = 0x12;

// Sets one argument through the object's own class set method; objects whose class has none are
// left unchanged.
void set_one(MLObject* object, long code, long value) {
    MLArg pair{code, value};
    if (object->class_rec && object->class_rec->set) object->class_rec->set(object, &pair, 1);
}

bool add_buttons(MLDialogue* dialogue, int wide, const char* const* labels, int count, int* next_y) {
    MLConnection* conn = dialogue->connection;
    // The x pair is passed only for wide margins, since the count below is 1 or 2, so only a wide
    // dialogue insets the box by two shadow widths.
    MLArg box_pairs[] = {{MLArgY, *next_y}, {MLArgX, 2 * dialogue->shadow_width}};
    MLObject* box = MLCreateButtonBox(conn, dialogue, box_pairs, wide ? 2 : 1);
    if (!box) return false;
    dialogue->button_box = box;
    for (int i = 0; i < count; i++) {
        // A null label becomes an empty one; each button gets MLDialogueDoDoneEvent as its
        // callback, which finds its index by position among the box's children.
        MLArg pairs[] = {{MLArgLabel, reinterpret_cast<intptr_t>(labels[i] ? labels[i] : "")},
                         {MLArgCallback, reinterpret_cast<intptr_t>(MLDialogueDoDoneEvent)}};
        // On failure the box and any buttons already made stay in the dialogue; the caller
        // destroys the dialogue.
        if (!MLCreateButton(conn, box, pairs, 2)) return false;
    }
    // Spaced once all buttons exist, since the spacing depends on how many there are.
    MLButtonBoxRespace(box);
    *next_y += box->height + dialogue->margin - kMargin;
    return true;
}

// Leaves resize and maximize out of the window manager's functions so the dialogue keeps its fixed
// size.
void adjust_motif_functions(MLMotifWmHints& motif) {
    if (!(motif.flags & MLMotifFunctionsValid)) {
        motif.flags |= MLMotifFunctionsValid;
        // With no functions given, the all bit plus resize and maximize means all functions except
        // those two.
        motif.functions = 0x13;
    } else if (motif.functions & kFunctionsAll) {
        // Under the all bit, the listed functions are the ones excluded, so resize and maximize
        // are added.
        motif.functions |= kResizeMaximize;  // listed functions are the ones left out
    } else {
        // Without the all bit, the listed functions are the ones allowed, so resize and maximize
        // are removed.
        motif.functions &= ~kResizeMaximize;
    }
}

}  // namespace

MLObject* MLCreateSimpleDialogue(MLConnection* conn, MLObject* transient_for, int bitmap_index, int flags,
                                 const char* name, const char* class_name, const char* title, const char* icon_name,
                                 const char* const* labels, int label_count, int default_button, int close_index,
                                 MLDialogueLabelProc label_callback, const char* message,
                                 MLDialoguePreShowProc pre_show, void* pre_show_data, MLDialogueDoneProc done_callback,
                                 void* done_data) {
    // A label callback is required; buttons are optional, but a positive count needs a label
    // array.
    if (!conn || !label_callback || label_count < 0 || (label_count > 0 && !labels)) return nullptr;
    // The dialogue's own callback is the done handler too, so a close request reports close_index.
    MLArg close_pair{MLArgCallback, reinterpret_cast<intptr_t>(MLDialogueDoDoneEvent)};
    auto* dialogue = static_cast<MLDialogue*>(MLCreateDialogue(conn, nullptr, &close_pair, 1));
    if (!dialogue) return nullptr;
    const int wide = flags & MLDialogueWideMargins;
    // For example, with shadow width 2 a wide dialogue has margin 6 + 4 = 10.
    dialogue->margin = static_cast<int16_t>(kMargin + (wide ? 2 * dialogue->shadow_width : 0));
    dialogue->transient_for = transient_for;
    dialogue->done_callback = done_callback;
    dialogue->done_data = done_data;
    dialogue->default_button = default_button;
    dialogue->close_index = close_index;
    const int margin = dialogue->margin;

    int x = margin;
    const int y = margin;
    int bitmap_height = 0;
    // A negative index, or an index with no built-in bitmap, leaves the dialogue without a symbol.
    if (bitmap_index >= 0) {
        if (MLBitmapSlot* bitmap = MLGetBuiltinBitmap(conn, bitmap_index)) {
            dialogue->bitmap = bitmap;
            dialogue->bitmap_x = static_cast<int16_t>(margin);
            dialogue->bitmap_y = static_cast<int16_t>(margin);
            bitmap_height = bitmap->height;
            // The message starts after the symbol, two margins and the extra gap; with margin 6
            // and a 32-pixel-wide symbol, x = 6 + 32 + 6 + 6 = 50.
            x = margin + bitmap->width + margin + kBitmapGap;
        }
    }
    MLObject* label = label_callback(dialogue, x, y, message);
    if (!label) {
        _MLDestroyObject(dialogue, 1);
        return nullptr;
    }
    // The shorter of symbol and message is centred against the other.
    const int text_height = label->y + label->height - margin;
    // For example, a 32-pixel symbol beside a message 14 pixels high moves the label down by (32 -
    // 14) / 2 = 9.
    if (bitmap_height < text_height)
        dialogue->bitmap_y = static_cast<int16_t>(dialogue->bitmap_y + (text_height - bitmap_height) / 2);
    else
        set_one(label, MLArgY, label->y + (bitmap_height - text_height) / 2);
    // Only the message sets the width; the button box is created afterwards and sized from it.
    set_one(dialogue, MLArgWidth, label->x + label->width + margin);
    int next_y = margin + std::max(bitmap_height, text_height) + kBelowMessage;

    // With no labels no box is made, and the height ends just below the message.
    if (label_count > 0 && !add_buttons(dialogue, wide, labels, label_count, &next_y)) {
        _MLDestroyObject(dialogue, 1);
        return nullptr;
    }
    set_one(dialogue, MLArgHeight, next_y);
    // Managing creates the windows; a dialogue that ends up without one is destroyed.
    if (!_MLManageObjectAndChildren(dialogue, 0) || !dialogue->window) {
        _MLDestroyObject(dialogue, 1);
        return nullptr;
    }

    // A fixed size.
    XSizeHints& size = dialogue->size_hints;
    // Minimum, maximum and preferred sizes are all the current size, so the window manager offers
    // no resizing.
    size.flags = PSize | PMinSize | PMaxSize | PBaseSize;
    size.width = size.min_width = size.max_width = dialogue->width;
    size.height = size.min_height = size.max_height = dialogue->height;
    size.base_width = size.base_height = 0;
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    if (!(flags & MLDialogueKeepMotifFunctions)) adjust_motif_functions(dialogue->motif_hints);

    // Runs after the size is final so the callback, for example MLCenterDialogue, can place the
    // dialogue by it.
    if (pre_show) pre_show(dialogue, pre_show_data);
    size.x = dialogue->x;
    size.y = dialogue->y;
    // The hints and the window both take whatever position pre_show left.
    XMoveWindow(conn->display, dialogue->window, dialogue->x, dialogue->y);

    const XSizeHints size_copy = size;
    MLShellSetProperties(dialogue, name, class_name, title, icon_name, 0, nullptr, &size_copy, &wm);
    // Motif properties are written only when some Motif hint flag is set.
    if (dialogue->motif_hints.flags) {
        const MLMotifWmHints motif = dialogue->motif_hints;
        MLShellSetMotifProperties(dialogue, &motif, nullptr, nullptr, 0);
    }
    if (transient_for && transient_for->window)
        XSetTransientForHint(conn->display, dialogue->window, transient_for->window);
    // Without this flag the dialogue stays unmapped; MLDoModalDialogue maps and raises it itself.
    if (flags & MLDialogueMapRaised) XMapRaised(conn->display, dialogue->window);
    return dialogue;
}
