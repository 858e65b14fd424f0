// Keyword lists of the per-client resources that choose a frame's
// decorations, its functions and the size hints honoured for its client,
// and the client size limit "WxH".
#include <cstdio>
#include <cstring>

#include "toolkit/resources/resources.h"
#include "wm/frame/frame.h"

namespace {

enum DecorationWord { DW_ALL, DW_MAXIMIZE, DW_MINIMIZE, DW_NONE, DW_RESIZEH, DW_BORDER, DW_MENU, DW_TITLE };
enum FunctionWord { FW_ALL, FW_RESIZE, FW_MOVE, FW_MINIMIZE, FW_MAXIMIZE, FW_CLOSE, FW_NONE };
enum SizeHintWord {
    SW_ALL,
    SW_PASPECT,
    SW_PBASESIZE,
    SW_PMAXSIZE,
    SW_PMINSIZE,
    SW_PPOSITION,
    SW_PRESIZEINC,
    SW_PSIZE,
    SW_PWINGRAVITY,
    SW_USPOSITION,
    SW_USSIZE
};

// Only the first min_length characters of a word are compared, any case.
const MLSymbol decoration_symbols[] = {
    {"all", 1, DW_ALL},           {"border", 1, DW_BORDER}, {"maximize", 2, DW_MAXIMIZE}, {"menu", 2, DW_MENU},
    {"minimize", 2, DW_MINIMIZE}, {"none", 1, DW_NONE},     {"resizeh", 1, DW_RESIZEH},   {"title", 1, DW_TITLE},
};
const MLSymbol function_symbols[] = {
    {"all", 1, FW_ALL},   {"close", 1, FW_CLOSE}, {"maximize", 2, FW_MAXIMIZE}, {"minimize", 2, FW_MINIMIZE},
    {"move", 2, FW_MOVE}, {"none", 1, FW_NONE},   {"resize", 1, FW_RESIZE},
};
const MLSymbol size_hint_symbols[] = {
    {"all", 1, SW_ALL},
    {"paspect", 2, SW_PASPECT},
    {"pbasesize", 2, SW_PBASESIZE},
    {"pmaxsize", 3, SW_PMAXSIZE},
    {"pminsize", 3, SW_PMINSIZE},
    {"pposition", 2, SW_PPOSITION},
    {"presizeinc", 2, SW_PRESIZEINC},
    {"psize", 2, SW_PSIZE},
    {"pwingravity", 2, SW_PWINGRAVITY},
    {"usposition", 3, SW_USPOSITION},
    {"ussize", 3, SW_USSIZE},
};
template <typename T, size_t N>
constexpr int count_of(const T (&)[N]) {
    return static_cast<int>(N);
}

constexpr long ALL_DECORATIONS = 0x7e;
constexpr long ALL_FUNCTIONS = 0x3e;
constexpr long ALL_SIZE_HINTS = -1;

// What a word does to the bits: an added word sets `add`, a removed one
// clears `remove`; `clear` words (none) empty the bits whatever their sign.
struct KeywordEffect {
    long add;
    long remove;
    bool clear;
};

// One keyword list: its rows, the effect of each row value, the signs it
// strips, the bits a list starts from when its first word removes, and the
// name of the list in the message about a bad word.
struct KeywordList {
    const MLSymbol* rows;
    int count;
    const KeywordEffect* effects;
    const char* signs;
    long all;
    const char* kind;
};

constexpr long TITLE_AND_BUTTONS = WM_DECOR_TITLE | WM_DECOR_MENU | WM_DECOR_MINIMIZE | WM_DECOR_MAXIMIZE;
// In DecorationWord order.
const KeywordEffect decoration_effects[] = {
    {ALL_DECORATIONS, ~0L, false},
    {WM_DECOR_TITLE | WM_DECOR_MAXIMIZE, WM_DECOR_MAXIMIZE, false},
    {WM_DECOR_TITLE | WM_DECOR_MINIMIZE, WM_DECOR_MINIMIZE, false},
    {0, 0, true},
    {WM_DECOR_BORDER | WM_DECOR_RESIZEH, WM_DECOR_RESIZEH, false},
    {WM_DECOR_BORDER, WM_DECOR_BORDER, false},
    {WM_DECOR_TITLE | WM_DECOR_MENU, WM_DECOR_MENU, false},
    {WM_DECOR_TITLE, TITLE_AND_BUTTONS, false},
};
// In FunctionWord order.
const KeywordEffect function_effects[] = {
    {ALL_FUNCTIONS, ALL_FUNCTIONS, false},
    {WM_FUNC_RESIZE, WM_FUNC_RESIZE, false},
    {WM_FUNC_MOVE, WM_FUNC_MOVE, false},
    {WM_FUNC_MINIMIZE, WM_FUNC_MINIMIZE, false},
    {WM_FUNC_MAXIMIZE, WM_FUNC_MAXIMIZE, false},
    {WM_FUNC_CLOSE, WM_FUNC_CLOSE, false},
    {0, 0, true},
};
// In SizeHintWord order.
const KeywordEffect size_hint_effects[] = {
    {ALL_SIZE_HINTS, ALL_SIZE_HINTS, false},
    {PAspect, PAspect, false},
    {PBaseSize, PBaseSize, false},
    {PMaxSize, PMaxSize, false},
    {PMinSize, PMinSize, false},
    {PPosition, PPosition, false},
    {PResizeInc, PResizeInc, false},
    {PSize, PSize, false},
    {PWinGravity, PWinGravity, false},
    {USPosition, USPosition, false},
    {USSize, USSize, false},
};
static_assert(count_of(decoration_effects) == count_of(decoration_symbols));
static_assert(count_of(function_effects) == count_of(function_symbols));
static_assert(count_of(size_hint_effects) == count_of(size_hint_symbols));

// Decorations have no "+": "+title" is no decoration word. Bad size-hint
// words are reported with the function message.
const KeywordList decoration_list{
    decoration_symbols, count_of(decoration_symbols), decoration_effects, "-", ALL_DECORATIONS, "decoration"};
const KeywordList function_list{function_symbols, count_of(function_symbols), function_effects, "+-", ALL_FUNCTIONS,
                                "function"};
const KeywordList size_hint_list{
    size_hint_symbols, count_of(size_hint_symbols), size_hint_effects, "+-", ALL_SIZE_HINTS, "function"};

// A word cut to the length the keyword lists compare, and its sign.
constexpr size_t WORD_MAX = 99;
struct Word {
    char text[WORD_MAX + 1];
    bool remove;
};

bool is_separator(char c) { return c == ' ' || c == '\t'; }

// Walks the blank- or tab-separated words of a text; the list ends at its
// end or at an empty word (two separators in a row, or a leading one).
class WordReader {
public:
    explicit WordReader(const char* text) : at_(text) {}

    // Fills word, with a leading character of signs stripped; false at the end of the list.
    bool next(Word* word, const char* signs) {
        if (!at_ || !*at_ || is_separator(*at_)) return false;
        const char* start = at_;
        while (*at_ && !is_separator(*at_)) ++at_;
        const char* end = at_;
        if (*at_) ++at_;  // the one separator; another right after it ends the list
        word->remove = *start == '-';
        if (std::strchr(signs, *start)) ++start;
        size_t length = static_cast<size_t>(end - start);
        if (length > WORD_MAX) length = WORD_MAX;
        std::memcpy(word->text, start, length);
        word->text[length] = '\0';
        return true;
    }

private:
    const char* at_;
};

// The bits after every word of text acted on start; a first word that
// removes starts from everything the list knows.
long parse_keywords(const KeywordList& list, const char* text, long start) {
    long bits = start;
    WordReader reader(text);
    Word word;
    for (bool first = true; reader.next(&word, list.signs); first = false) {
        if (first && word.remove) bits = list.all;
        const MLSymbol* row = MLLookupSymbol(list.rows, list.count, word.text);
        if (!row) {
            std::fprintf(stderr, "wm:  invalid %s \"%s\"\n", list.kind, word.text);
            continue;
        }
        const KeywordEffect& effect = list.effects[row->value];
        if (effect.clear)
            bits = 0;
        else if (word.remove)
            bits &= ~effect.remove;
        else
            bits |= effect.add;
    }
    return bits;
}

}  // namespace

unsigned long wm_parse_decorations(const char* text, unsigned long start) {
    return static_cast<unsigned long>(parse_keywords(decoration_list, text, static_cast<long>(start)));
}

unsigned long wm_parse_functions(const char* text) {
    return static_cast<unsigned long>(parse_keywords(function_list, text, 0));
}

long wm_parse_size_hints(const char* text) { return parse_keywords(size_hint_list, text, 0); }

unsigned long wm_decor_allowed(unsigned long functions) {
    unsigned long allowed = WM_DECOR_BORDER | WM_DECOR_TITLE | WM_DECOR_MENU;
    if (functions & WM_FUNC_RESIZE) allowed |= WM_DECOR_RESIZEH;
    if (functions & WM_FUNC_MINIMIZE) allowed |= WM_DECOR_MINIMIZE;
    if (functions & WM_FUNC_MAXIMIZE) allowed |= WM_DECOR_MAXIMIZE;
    return allowed;
}

namespace {

// A decimal number as atoi reads it (blanks, sign, digits), held to the
// range of the frame's size fields so that long digit runs cannot overflow.
int bounded_number(const char* text) {
    constexpr long LIMIT = 32767;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= LIMIT) value = value * 10 + (*text - '0');
    if (value > LIMIT) value = LIMIT;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

void wm_frame_parse_max_size(WmFrame* frame, const char* text) {
    if (!frame || !text) return;
    const char* x = std::strpbrk(text, "xX");
    if (!x) return;
    int width = bounded_number(text);
    int height = bounded_number(x + 1);
    if (width > 0) frame->max_client_width = static_cast<int16_t>(width);
    if (height > 0) frame->max_client_height = static_cast<int16_t>(height);
}
