// Character classes: the default table and the range-list parser.
#include <cctype>
#include <cstdio>

#include "toolkit/text/char_class.h"
#include "toolkit/display/connection.h"

namespace {

// Larger numbers stop growing here; every such value is a bad range or a
// class truncated to one byte anyway.
constexpr int kNumberCap = 1 << 20;

// Fills all 256 entries: NUL, tab and space share class 32, other control codes (1-31, 127-159)
// class 1, and digits, letters, underscore and codes 192-255 class 48. Every other code is its own
// class.
void set_default_classes(unsigned char* classes) {
    for (int c = 0; c < 256; ++c) {
        int cls;
        if (c == 0 || c == '\t' || c == ' ')
            cls = 32;
        else if (c < 32 || (c >= 127 && c <= 159))
            cls = 1;
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 192)
            cls = 48;
        else
            cls = c;  // punctuation and 160-191 are classes of their own
        classes[c] = static_cast<unsigned char>(cls);
    }
    // Codes 215 and 247 lie in 192-255 but are taken out of class 48 again, each into a class that
    // no other code holds.
    classes[215] = 216;
    classes[247] = 248;
}

void report(const char* what, const char* text, int position) {
    fprintf(stderr, "%s in range string \"%s\" (position %d)\n", what, text, position);
}

// A range outside 0-255 or with high below low is reported and skipped. The class is stored cut to
// one byte, so class 300 is stored as 44.
void apply(unsigned char* classes, int low, int high, int cls, const char* text, int position) {
    if (low < 0 || high > 255 || high < low) {
        report("bad range", text, position);
        return;
    }
    for (int c = low; c <= high; ++c) classes[c] = static_cast<unsigned char>(cls);
}

}  // namespace

int MLSetCharacterClass(MLConnection* conn, const char* text) {
    unsigned char* classes = conn->char_classes;
    if (!text || !*text) {
        set_default_classes(classes);
        return 0;
    }
    // acc holds the number being read and digits its digit count. numbers counts the slots the
    // current element has closed. low and high stay -1 until set.
    int acc = 0, digits = 0, numbers = 0, low = -1, high = -1;
    auto fresh_number = [&] {
        acc = 0;
        digits = 0;
    };
    int pos = 0;
    for (; text[pos]; ++pos) {
        unsigned char ch = static_cast<unsigned char>(text[pos]);
        if (isspace(ch)) continue;
        if (ch >= '0' && ch <= '9') {
            acc = acc >= kNumberCap ? kNumberCap : acc * 10 + (ch - '0');
            digits++;
        } else if (ch == '-') {
            if (!digits) {
                report("missing number", text, pos);
                return -1;
            }
            low = acc;
            numbers++;
            fresh_number();
        } else if (ch == ':') {
            // A colon closes low, or closes high after a dash; a third number is fatal. In "65:48"
            // the colon gives low 65 and numbers 1.
            if (numbers == 0)
                low = acc;
            else if (numbers == 1)
                high = acc;
            else {
                report("too many numbers", text, pos);
                return -1;
            }
            numbers++;
            fresh_number();
        } else if (ch == ',') {
            // "65:48," reaches here with numbers 1, so high is copied from low and numbers becomes
            // 2. "48-57:48," arrives with 2 already, because the dash and the colon each counted,
            // and sets codes 48-57 to class 48.
            if (high < 0) {
                high = low;
                numbers++;
            }
            if (numbers == 2)
                apply(classes, low, high, acc, text, pos);
            else
                report("bad value number", text, pos);
            fresh_number();
            numbers = 0;
            low = high = -1;
        } else {
            report("bad character", text, pos);
            return -1;
        }
    }
    // Text that ends in a comma, or holds only blanks, leaves nothing pending and changes no
    // class.
    if (low < 0 && high < 0) return 0;
    if (high < 0) high = low;
    // Here numbers is not raised when high is copied, so a one-number element ("65:48") arrives
    // with 1 and a range with 2.
    if (numbers == 1 || numbers == 2)
        apply(classes, low, high, acc, text, pos);
    else
        report("bad value number", text, pos);
    return 0;
}
