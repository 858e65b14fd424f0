// Translation tables: the notation and its errors, matching key events with
// the modifier forms, merging and replacing tables, console key sequences
// and the printers, on a connection to a private server (its keyboard map
// turns the test's keys into events).
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/toolkit/object_fixture.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/object/object_private.h"
#include "toolkit/text/translations.h"
#include "toolkit/text/translations_private.h"

namespace {

// Every action run, in order: the action's tag and its parameters.
struct Run {
    // The tag passed to record, which for kActions is the action's registered name; the merge
    // lambda in AnActionMayReplaceItsTableOrDestroyItsObject pushes its own tag directly.
    std::string action;
    std::vector<std::string> params;
};
// Shared by every action function and read by the tests; SetUp clears it before each test, and
// tests clear it again before an event so that its size counts only what that one translation ran.
std::vector<Run> runs;

// Copies each of the count parameters into a std::string, so the recorded values stay valid after
// the translator's own arrays are gone; params must hold at least count entries.
void record(const char* tag, char** params, int count) {
    Run run{tag, {}};
    for (int i = 0; i < count; ++i) run.params.emplace_back(params[i]);
    runs.push_back(run);
}
// The plain actions differ only in their tag, so a test can tell from runs which entry fired and
// in what order its actions ran.
void act_move(MLObject*, XEvent*, char** params, int count) { record("move", params, count); }
void act_insert(MLObject*, XEvent*, char** params, int count) { record("insert", params, count); }
void act_first(MLObject*, XEvent*, char** params, int count) { record("first", params, count); }
void act_hidden(MLObject*, XEvent*, char** params, int count) { record("hidden", params, count); }
// Replaces the table of its own object's class while it runs.
void act_replace(MLObject* object, XEvent*, char** params, int count) {
    record("replace", params, count);
    MLParseTranslations(object, "<Key>z: move(replaced)", MLTranslationsReplace);
}
// Destroys its own object while it runs.
void act_destroy(MLObject* object, XEvent*, char** params, int count) {
    // The test that uses this checks that the action after destroy() in the same entry still runs,
    // and it does not destroy the object again itself.
    record("destroy", params, count);
    _MLDestroyObject(object, 1);
}

// SetUp registers all six rows. "hidden" is the only row with flag word 1, and it is missing from
// the MLActionsToString output checked in PrintersWriteTheNotation.
const MLActionSpec kActions[] = {
    {"move", act_move, 0},       {"insert", act_insert, 0},   {"first", act_first, 0},
    {"replace", act_replace, 0}, {"destroy", act_destroy, 0}, {"hidden", act_hidden, 1},
};

class TranslationTest : public objtest::ObjectServer {
protected:
    // Each test gets its own connection from the fixture, so the actions and tables set up here do
    // not carry over between tests.
    void SetUp() override {
        ObjectServer::SetUp();
        runs.clear();
        // The keyboard map is loaded before any test builds events, because key() and the
        // translator both go through it to turn keysyms into keycodes and back.
        MLRefreshKeyboardMapping(conn.get(), nullptr);
        // MLAddActions returns 1 here. The actions have to be registered before parsing, because a
        // line that names an unknown action is dropped, as the "unknown()" case shows.
        ASSERT_EQ(MLAddActions(conn.get(), kActions, 6), 1);
    }

    // The entries a text parses to, with what it wrote to standard error.
    MLTranslationTable* parse(const std::string& text, std::string* errors) {
        qortest::StderrCapture capture;
        MLTranslationTable* table = MLObjTranslation_parse(conn.get(), text.c_str());
        *errors = capture.text();
        return table;
    }
    // Builds a KeyPress event whose keycode comes from the server's map and whose other fields are
    // zero. The translator then derives the keysym from the keycode and the state, which is why
    // XK_a with ShiftMask fires ":<Key>A".
    XEvent key(KeySym keysym, unsigned int state) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display();
        event.xkey.keycode = XKeysymToKeycode(display(), keysym);
        event.xkey.state = state;
        return event;
    }
    // The buffer starts empty, so a call that fails leaves the result as "", since a printer that
    // runs out of room leaves the buffer unchanged.
    std::string print(MLTranslationTable* table) {
        char buffer[1024] = "";
        MLObjTranslationToString(conn.get(), table, buffer, sizeof buffer);
        return buffer;
    }
};

// With the default detail there is still a space before the newline, for example message("Missing
// '\"'.") ends in "expected text. \n".
std::string message(const std::string& error, const std::string& detail = "") {
    return "%UI-E-BADTRANSLATION, translation syntax error: " + error + " " + detail + "\n";
}

// Each line parses on its own, and the case gives the fields of its single entry. Without ':' the
// letter is stored as the upper-case keysym ("<Key>a" gives 0x41), while ":<Key>a" keeps 0x61. A
// line with no recognized modifier and no '!' stores 0x8000, whereas "!Bogus" and "None" store 0.
// "$" gives 0x8 and "^" gives 0x4. "017" is read as octal 0xf, and an overlong number ends up at
// 0x1fffffff. In "<Key>a, <Key>b" only the last key, 0x42, is kept.
TEST_F(TranslationTest, NotationOfOneLine) {
    struct Case {
        const char* line;
        bool parsed;
        KeySym key;
        unsigned modifiers, negated;
        bool exact, colon;
        std::vector<std::vector<std::string>> params;  // per action
        std::string errors;
    };
    const Case cases[] = {
        {"<Key>a: move()", true, 0x41, 0x8000, 0, false, false, {{}}, ""},
        {":<Key>a: insert(x)", true, 0x61, 0x8000, 0, false, true, {{"x"}}, ""},
        {"!Ctrl<Key>Return: move()", true, 0xff0d, 0x4, 0, true, false, {{}}, ""},
        {"Ctrl Shift<Key>Return: move()", true, 0xff0d, 0x5, 0, false, false, {{}}, ""},
        {"~Shift<Key>Tab: move()", true, 0xff09, 0, 0x1, false, false, {{}}, ""},
        {"$ ^ <Key>q: move()", true, 0x51, 0xc, 0, false, false, {{}}, ""},
        {"Bogus<Key>q: move()", true, 0x51, 0x8000, 0, false, false, {{}}, ""},
        {"!Bogus<Key>q: move()", true, 0x51, 0, 0, true, false, {{}}, ""},
        {"None<Key>x: move()", true, 0x58, 0, 0, true, false, {{}}, ""},
        {"<Key>0x4d: move()", true, 0x4d, 0x8000, 0, false, false, {{}}, ""},
        {"<Key>0x4g: move()", true, 0, 0x8000, 0, false, false, {{}}, ""},
        {"<Key>017: move()", true, 0xf, 0x8000, 0, false, false, {{}}, ""},
        {"<Key>99999999999999: move()", true, 0x1fffffff, 0x8000, 0, false, false, {{}}, ""},
        {"<Key>\\:: move()", true, ':', 0x8000, 0, false, false, {{}}, ""},
        {"<Key>a, <Key>b: move()", true, 0x42, 0x8000, 0, false, false, {{}}, ""},
        {"\"^x\": move()", true, 0x58, 0x4, 0, false, false, {{}}, ""},
        {"\"$a\": move()", true, 0x41, 0x8, 0, false, false, {{}}, ""},
        {"<Key>: move()", true, 0, 0x8000, 0, false, false, {{}}, ""},
        {"<Key>a: move(a, \"b c\")  insert( \"x\\\"y\" ,z)",
         true,
         0x41,
         0x8000,
         0,
         false,
         false,
         {{"a", "b c"}, {"x\"y", "z"}},
         ""},
        {"<Key>a: move(\"x\\\\\" )", true, 0x41, 0x8000, 0, false, false, {{"x\\"}}, ""},
        {"<Key>a: move(\"x\\y\")", true, 0x41, 0x8000, 0, false, false, {{"x\\y"}}, ""},
        {"<Key>a:", true, 0x41, 0x8000, 0, false, false, {}, ""},
        // Dropped without a message.
        {"<Btn1Down>: move()", false, 0, 0, 0, false, false, {}, ""},
        {"<Key>a: unknown()", false, 0, 0, 0, false, false, {}, ""},
        // Dropped with the message of its error.
        {"<Key>a move()", false, 0, 0, 0, false, false, {}, message("',' or ':' expected.")},
        {"<Key>a", false, 0, 0, 0, false, false, {}, message("Missing ':' after event sequence.")},
        {"<Key>\\", false, 0, 0, 0, false, false, {}, message("Missing ':' after event sequence.")},
        {"\"ab: move()", false, 0, 0, 0, false, false, {}, message("Missing '\"'.")},
        {"Ctrl Key>a: move()", false, 0, 0, 0, false, false, {}, message("Modifier or '<' expected")},
        {"Ctrl", false, 0, 0, 0, false, false, {}, message("Modifier or '<' expected")},
        {"None Key: move()", false, 0, 0, 0, false, false, {}, message("Missing '<' while parsing event type.")},
        {"Ctrl<Key: move()", false, 0, 0, 0, false, false, {}, message("Missing '>' while parsing event type.")},
        {"<Key>Bogus: move()", false, 0, 0, 0, false, false, {}, message("Bogus keysym name: ", "Bogus")},
        {"<Key>a: move", false, 0, 0, 0, false, false, {}, message("missing '(' while parsing action")},
        {"<Key>a: move(x", false, 0, 0, 0, false, false, {}, message("Missing ')' while parsing action")},
        {"<Key>a: move(\"x)", false, 0, 0, 0, false, false, {}, message("Missing '\"' in paramter")},
        {"<Key>a: move(\"x\\", false, 0, 0, 0, false, false, {}, message("Missing '\"' in paramter")},
    };
    // SCOPED_TRACE puts the case's line into any failure message from the loop body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string errors;
        MLTranslationTable* table = parse(c.line, &errors);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(errors, c.errors);
        MLTranslation* entry = table->entries;
        // An entry exists exactly when the case says the line parsed; the line that followed a
        // dropped line would otherwise be mistaken for it.
        ASSERT_EQ(entry != nullptr, c.parsed);
        // The table's event mask is KeyPressMask only when a key entry was kept, so a table whose
        // lines were all dropped has mask 0.
        EXPECT_EQ(table->event_mask, c.parsed ? KeyPressMask : 0);
        if (entry) {
            EXPECT_EQ(entry->next, nullptr);
            // The type word holds the X event type in its MLTransTypeMask bits and the
            // MLTransExact and MLTransColon flags beside it.
            EXPECT_EQ(entry->type & MLTransTypeMask, static_cast<uint32_t>(KeyPress));
            EXPECT_EQ(entry->key, c.key);
            EXPECT_EQ(entry->modifiers, c.modifiers);
            EXPECT_EQ(entry->negated_modifiers, c.negated);
            EXPECT_EQ((entry->type & MLTransExact) != 0, c.exact);
            EXPECT_EQ((entry->type & MLTransColon) != 0, c.colon);
            std::vector<std::vector<std::string>> params;
            for (MLAction* action = entry->actions; action; action = action->next) {
                std::vector<std::string> own;
                for (int i = 0; i < action->param_count; ++i) own.emplace_back(action->params[i]);
                // The params array is null exactly when there are no parameters, and when it is
                // present it ends with a null after the last one.
                EXPECT_EQ(action->params == nullptr, action->param_count == 0);
                if (action->params) {
                    EXPECT_EQ(action->params[action->param_count], nullptr);
                }
                params.push_back(own);
            }
            EXPECT_EQ(params, c.params);
        }
        _MLFreeTranslationTable(table);
    }
}

// The blank first line, the line with the syntax error, and the Btn1Down line (which is dropped
// silently) are all skipped, so only one message appears. The two good lines keep their order:
// 0x41 first, then 0x62, which stays lower case because of its ':'.
TEST_F(TranslationTest, ATableKeepsItsGoodLinesInOrder) {
    std::string errors;
    MLTranslationTable* table =
        parse("  \n<Key>a: move(1)\n<Key>a move()\n<Btn1Down>: move()\n:<Key>b: insert(2)\n", &errors);
    EXPECT_EQ(errors, message("',' or ':' expected."));
    ASSERT_NE(table->entries, nullptr);
    EXPECT_EQ(table->entries->key, 0x41u);
    ASSERT_NE(table->entries->next, nullptr);
    EXPECT_EQ(table->entries->next->key, 0x62u);
    EXPECT_EQ(table->entries->next->next, nullptr);
    _MLFreeTranslationTable(table);

    // A line longer than the parser's copy is cut, never overrun.
    std::string longline = "<Key>a: move(" + std::string(600, 'p') + ")";
    // With 600 characters of parameter the closing ')' falls beyond the copy, so the line fails
    // with the missing-')' error and no entry is kept.
    table = parse(longline, &errors);
    EXPECT_EQ(table->entries, nullptr);
    EXPECT_EQ(errors, message("Missing ')' while parsing action"));
    _MLFreeTranslationTable(table);
}

// The cases show the forms. '!' requires exactly the listed state. Without '!' extra bits are
// allowed. '~' rejects any state holding that bit. ':' compares the case of the keysym. An entry
// whose key is 0 ("0x4g") fires for any key.
TEST_F(TranslationTest, KeyEventsMatchByTheModifierForms) {
    struct Case {
        const char* line;
        KeySym keysym;
        unsigned state;
        bool fires;
    };
    const Case cases[] = {
        {"!Ctrl<Key>Return: move()", XK_Return, ControlMask, true},
        {"!Ctrl<Key>Return: move()", XK_Return, ControlMask | ShiftMask, false},
        {"!Ctrl<Key>Return: move()", XK_Return, 0, false},
        {"Ctrl<Key>Return: move()", XK_Return, ControlMask | ShiftMask, true},
        {"Ctrl<Key>Return: move()", XK_Return, ShiftMask, false},
        {"~Shift<Key>Tab: move()", XK_Tab, 0, true},
        {"~Shift<Key>Tab: move()", XK_Tab, ControlMask, true},
        {"~Shift<Key>Tab: move()", XK_Tab, ShiftMask, false},
        {"~Shift<Key>Tab: move()", XK_Tab, ShiftMask | ControlMask, false},
        {":<Key>a: move()", XK_a, 0, true},
        {":<Key>a: move()", XK_a, ShiftMask, false},
        {":<Key>A: move()", XK_a, ShiftMask, true},
        {"<Key>a: move()", XK_a, 0, true},
        {"<Key>a: move()", XK_a, ShiftMask, true},
        {"<Key>a: move()", XK_b, 0, false},
        {"<Key>0x4g: move()", XK_b, Mod1Mask, true},
        {"None<Key>x: move()", XK_x, 0, true},
        {"None<Key>x: move()", XK_x, ControlMask, false},
        {"Button1<Key>x: move()", XK_x, Button1Mask, true},
        {"Alt<Key>x: move()", XK_x, ControlMask, false},
    };
    MLObject* object = objtest::make(&objtest::plain_class, conn.get(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " state " + std::to_string(c.state));
        // MLTranslationsReplace makes each case's line the whole table, so earlier cases cannot
        // fire.
        ASSERT_EQ(MLParseTranslations(object, c.line, MLTranslationsReplace), 1);
        runs.clear();
        XEvent event = key(c.keysym, c.state);
        // MLTranslateEvent returns 1 only when an entry fired, and runs confirms that exactly one
        // action ran.
        EXPECT_EQ(MLTranslateEvent(object, &event), c.fires ? 1 : 0);
        EXPECT_EQ(runs.size(), c.fires ? 1u : 0u);
    }
    _MLDestroyObject(object, 1);
}

// Here the keysym is passed in directly, so ":<Key>a" with XK_a and ShiftMask matches, although
// the same state from a real event yields XK_A and fails. The "!:Ctrl" case shows Shift and Lock
// not counted against the exact Ctrl match. A null entry list gives 0.
TEST_F(TranslationTest, OneEntryMatchesAKeysymAndState) {
    struct Case {
        const char* line;
        KeySym keysym;
        unsigned state;
        int match;
    };
    const Case cases[] = {
        {"!Ctrl<Key>Return: move()", XK_Return, ControlMask, 1},
        {"!Ctrl<Key>Return: move()", XK_Return, ControlMask | ShiftMask, 0},
        {"Ctrl<Key>Return: move()", XK_Return, ControlMask | ShiftMask, 1},
        {"!:Ctrl<Key>Return: move()", XK_Return, ControlMask | ShiftMask | LockMask, 1},
        {":<Key>a: move()", XK_a, ShiftMask, 1},
        {":<Key>a: move()", XK_A, 0, 0},
        {"<Key>a: move()", XK_A, 0, 1},
        {"~Shift<Key>Tab: move()", XK_Tab, ShiftMask, 0},
        {"<Key>: move()", XK_F5, Mod4Mask, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string errors;
        MLTranslationTable* table = parse(c.line, &errors);
        EXPECT_EQ(MLMatchTranslation(table->entries, c.keysym, c.state), c.match);
        _MLFreeTranslationTable(table);
    }
    EXPECT_EQ(MLMatchTranslation(nullptr, XK_a, 0), 0);
}

TEST_F(TranslationTest, ExactEntriesAreTriedFirstAndEachRunsItsActionsInOrder) {
    MLObject* object = objtest::make(&objtest::plain_class, conn.get(), nullptr);
    // The loose entry is listed first, yet the exact entry fires, and none of the loose entry's
    // actions run: runs holds move and insert but no first.
    ASSERT_EQ(MLParseTranslations(object, "Ctrl<Key>Return: first(loose)\n!Ctrl<Key>Return: move(a) insert(b, c)", 0),
              1);
    XEvent event = key(XK_Return, ControlMask);
    EXPECT_EQ(MLTranslateEvent(object, &event), 1);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].action, "move");
    EXPECT_EQ(runs[0].params, std::vector<std::string>{"a"});
    EXPECT_EQ(runs[1].action, "insert");
    EXPECT_EQ(runs[1].params, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(MLTranslationMask(object), KeyPressMask);

    // Another class has no table.
    MLObject* other = objtest::make(&objtest::plain_subclass, conn.get(), nullptr);
    EXPECT_EQ(MLTranslateEvent(other, &event), 0);
    EXPECT_EQ(MLTranslationMask(other), 0);
    _MLDestroyObject(other, 1);
    _MLDestroyObject(object, 1);
}

TEST_F(TranslationTest, MergingReplacesEqualEntriesInPlaceAndPutsNewOnesInFront) {
    MLObject* object = objtest::make(&objtest::plain_class, conn.get(), nullptr);
    ASSERT_EQ(MLParseTranslations(object, "<Key>a: move(old)\nCtrl<Key>b: move(b)", 0), 1);
    // "!Any<Key>a" counts as equal to the existing "<Key>a" entry and replaces it in its position,
    // while "Ctrl<Key>c" is new and goes in front. The printout therefore reads C, A, B, with
    // keysyms printed in upper case and parameters quoted.
    ASSERT_EQ(MLParseTranslations(object, "!Any<Key>a: insert(new)\nCtrl<Key>c: first()", 0), 1);
    EXPECT_EQ(print(conn->translations),
              "\t Ctrl <Key> C:\tfirst() \n"
              "\t ! <Key> A:\tinsert(\"new\") \n"
              "\t Ctrl <Key> B:\tmove(\"b\") \n");
    // The new entry in front is matched before the old ones of its pass.
    ASSERT_EQ(MLParseTranslations(object, "Ctrl<Key>b: first(front)", 0), 1);
    // The key-0 entry goes in front of the other Ctrl entries, so a Ctrl+b event fires insert(any)
    // and not the Ctrl B entry.
    ASSERT_EQ(MLParseTranslations(object, "Ctrl<Key>0x4g: insert(any)", 0), 1);
    XEvent event = key(XK_b, ControlMask);
    EXPECT_EQ(MLTranslateEvent(object, &event), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].action, "insert");

    // Replace discards every earlier entry, including the three merged ones.
    ASSERT_EQ(MLParseTranslations(object, "<Key>z: move()", MLTranslationsReplace), 1);
    EXPECT_EQ(print(conn->translations), "\t <Key> Z:\tmove() \n");
    _MLDestroyObject(object, 1);
}

TEST_F(TranslationTest, AnActionMayReplaceItsTableOrDestroyItsObject) {
    MLObject* object = objtest::make(&objtest::plain_class, conn.get(), nullptr);
    ASSERT_EQ(MLParseTranslations(object, "<Key>a: replace() move(after)", 0), 1);
    XEvent event = key(XK_a, 0);
    // replace() swaps the table while this entry runs, yet move(after) still runs with its own
    // parameter, and afterwards the table holds only the Z entry.
    EXPECT_EQ(MLTranslateEvent(object, &event), 1);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].params, std::vector<std::string>{"after"});
    EXPECT_EQ(print(conn->translations), "\t <Key> Z:\tmove(\"replaced\") \n");

    // Merging into the running entry's own actions.
    runs.clear();
    ASSERT_EQ(MLParseTranslations(object, "<Key>z: move(one) first() insert(three)", MLTranslationsReplace), 1);
    // The lambda captures nothing, so it converts to the plain action function pointer that
    // MLActionSpec takes.
    MLActionSpec merge_action{"merge",
                              [](MLObject* o, XEvent*, char**, int) {
                                  runs.push_back({"merge", {}});
                                  // Merging with flags 0 replaces the running "<Key>z" entry in
                                  // place, but the rest of the running entry, insert(still), still
                                  // runs.
                                  MLParseTranslations(o, "<Key>z: move(merged)", 0);
                              },
                              0};
    // Registering a single new name returns 1.
    ASSERT_EQ(MLAddActions(conn.get(), &merge_action, 1), 1);
    ASSERT_EQ(MLParseTranslations(object, "<Key>z: merge() insert(still)", 0), 1);
    event = key(XK_z, 0);
    EXPECT_EQ(MLTranslateEvent(object, &event), 1);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].params, std::vector<std::string>{"still"});

    ASSERT_EQ(MLParseTranslations(object, "<Key>d: destroy() move(held)", MLTranslationsReplace), 1);
    runs.clear();
    event = key(XK_d, 0);
    // destroy() destroys the object, but move(held) still runs and MLTranslateEvent still returns
    // 1. The test does not destroy the object a second time.
    EXPECT_EQ(MLTranslateEvent(object, &event), 1);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].action, "move");
}

// A sequence is modifiers joined by '-' and ending in a keysym. Leading spaces are skipped and
// "shift" is accepted in lower case. Ctrl-Alt gives 0xc and Button3-Mod4 gives 0x408. On failure
// the bits gathered before the error remain, so "Ctrl--x" leaves 0x4.
TEST_F(TranslationTest, ConsoleKeySequences) {
    struct Case {
        const char* text;
        int result;
        KeySym keysym;
        unsigned modifiers;
        std::string errors;
    };
    const Case cases[] = {
        {"Ctrl-Alt-F1", 1, XK_F1, 0xc, ""},
        {"  shift-a", 1, 'a', 0x1, ""},
        {"Mod2-x", 1, 'x', 0x8, ""},
        {"Any-x", 1, 'x', 0x8, ""},
        {"Button3-Mod4-Return", 1, XK_Return, 0x408, ""},
        {"Lock-0x20", 1, 0x20, 0x2, ""},
        {"x", 1, 'x', 0, ""},
        {"Ctrl--x", 0, 0, 0x4, message("Ctrl--x")},
        {"", 0, 0, 0, message("")},
        {"Foo-x", 0, 0, 0, message("Unrecognized modifier", "Foo")},
        {"Ctrl-Bogus", 0, 0, 0x4, message("Bogus keysym name: ", "Bogus")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeySym keysym = 0;
        // The value 99 shows that modifiers is written on every path, even for "" and "Foo-x",
        // which leave 0.
        unsigned int modifiers = 99;
        qortest::StderrCapture capture;
        EXPECT_EQ(MLParseConsoleKeySequence(c.text, &keysym, &modifiers), c.result);
        EXPECT_EQ(capture.text(), c.errors);
        // The keysym is compared only on success, since a failed parse makes no promise about it.
        if (c.result) {
            EXPECT_EQ(keysym, c.keysym);
        }
        EXPECT_EQ(modifiers, c.modifiers);
    }
    // A name longer than the converter's copy is cut, never overrun.
    KeySym keysym = 0;
    unsigned int modifiers = 0;
    const std::string longname = "Ctrl-" + std::string(200, 'q');
    qortest::StderrCapture capture;
    // Of the 200 'q's, the message shows 63, so the name copy is cut to that length.
    EXPECT_EQ(MLParseConsoleKeySequence(longname.c_str(), &keysym, &modifiers), 0);
    EXPECT_EQ(capture.text(), message("Bogus keysym name: ", std::string(63, 'q')));
}

TEST_F(TranslationTest, RegistryAndModifierNames) {
    // "move" is already registered and "fresh" appears twice, so three rows add one name. The
    // second call, whose two names both exist already, returns 0.
    const MLActionSpec rows[] = {{"move", act_insert, 0}, {"fresh", act_insert, 0}, {"fresh", act_move, 0}};
    const int before = conn->action_count;
    EXPECT_EQ(MLAddActions(conn.get(), rows, 3), 1);
    EXPECT_EQ(conn->action_count, before + 1);
    EXPECT_EQ(MLAddActions(conn.get(), rows, 2), 0);

    std::string errors;
    MLTranslationTable* table = parse("!Ctrl ~Shift Button2<Key>Return: move()", &errors);
    MLTranslation* entry = table->entries;
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* name;
        unsigned mask;
    };
    // MLIsModifier returns the bit for a name as written in the entry. "~Shift" gives 0x1, while
    // plain "Shift" gives 0 because the entry only negates Shift. Leading blanks are skipped and
    // "c" is accepted for Ctrl, but "Control" and "ctrl" give 0.
    for (const Case c : {Case{"Ctrl", 0x4}, Case{" \tc", 0x4}, Case{"~Shift", 0x1}, Case{"Shift", 0},
                         Case{"Button2", 0x200}, Case{"~Ctrl", 0}, Case{"Control", 0}, Case{"ctrl", 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MLIsModifier(entry, c.name), c.mask);
    }
    // A null entry or a null name gives 0.
    EXPECT_EQ(MLIsModifier(nullptr, "Ctrl"), 0u);
    EXPECT_EQ(MLIsModifier(entry, nullptr), 0u);
    _MLFreeTranslationTable(table);
}

TEST_F(TranslationTest, PrintersWriteTheNotation) {
    std::string errors;
    MLTranslationTable* table = parse(
        "!:Ctrl ~Shift Button2<Key>Return: move(a, \"b c\") insert()\n<Key>: first(\"q\\\"\", \"e\\\\\")\n"
        "<Key>0x1fffff: hidden()",
        &errors);
    ASSERT_EQ(errors, "");
    MLTranslation* entry = table->entries;
    char buffer[512] = "";
    // These four printers each append their piece to buffer, which after the fourth call holds the
    // whole line checked below.
    EXPECT_EQ(MLMatchtypeToString(conn.get(), entry, buffer, sizeof buffer), 5);
    EXPECT_EQ(MLModifiersToString(conn.get(), entry, buffer, sizeof buffer), 21);
    EXPECT_EQ(MLKeysymToString(conn.get(), entry, buffer, sizeof buffer), 13);
    EXPECT_EQ(MLActionnameToString(conn.get(), entry, buffer, sizeof buffer), 28);
    EXPECT_STREQ(buffer, "\t ! : ~Shift Ctrl Button2 <Key> Return:\tmove(\"a\",\"b c\") \tinsert() \n");

    // An entry with key 0 prints as "<KeyPress> :", and a keysym with no name prints in hex.
    // "hidden" still prints inside an entry even though MLActionsToString leaves it out.
    EXPECT_EQ(print(table),
              "\t ! : ~Shift Ctrl Button2 <Key> Return:\tmove(\"a\",\"b c\") \tinsert() \n"
              "\t <KeyPress> :\tfirst(\"q\\\"\",\"e\\\\\") \n"
              "\t <Key> 0x1fffff:\thidden() \n");
    // What is printed parses back to the same text.
    std::string printed = print(table);
    // Parsing the printout and printing again gives identical text, which covers the escaped quote
    // and backslash.
    MLTranslationTable* again = parse(printed, &errors);
    EXPECT_EQ(print(again), printed);
    _MLFreeTranslationTable(again);

    // Too little room leaves the buffer as it was.
    char small[8] = "ab";
    // Eight bytes cannot hold the piece, so both printers return 0 and leave "ab" intact. A null
    // entry or an empty table instead gives -1.
    EXPECT_EQ(MLKeysymToString(conn.get(), entry, small, sizeof small), 0);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(MLObjTranslationToString(conn.get(), table, small, sizeof small), 0);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(MLKeysymToString(conn.get(), nullptr, buffer, sizeof buffer), -1);
    MLTranslationTable empty{};
    EXPECT_EQ(MLObjTranslationToString(conn.get(), &empty, buffer, sizeof buffer), -1);

    // Registered actions with flag word 0, two characters counted per name.
    char names[64] = "";
    // Five names of 4+6+5+7+7 = 29 letters, plus two per name, give 39. A 39-byte buffer is
    // therefore too small and returns 0.
    EXPECT_EQ(MLActionsToString(conn.get(), names, sizeof names), 39);
    EXPECT_STREQ(names, " move insert first replace destroy");
    char tight[39] = "";
    EXPECT_EQ(MLActionsToString(conn.get(), tight, sizeof tight), 0);
    _MLFreeTranslationTable(table);

    // The new connection has no actions registered, so both printers that list action names return
    // -1.
    ConnectionPtr bare(MLCreateConnection(server->display_name().c_str(), nullptr, "bare", "QORtest", nullptr));
    EXPECT_EQ(MLActionsToString(bare.get(), names, sizeof names), -1);
    EXPECT_EQ(MLActionnameToString(bare.get(), entry, names, sizeof names), -1);
}

TEST_F(TranslationTest, InsertingCopiesAtAPosition) {
    std::string errors;
    MLTranslationTable* table = parse("<Key>a: move()\n<Key>b: move()", &errors);
    MLTranslationTable* source = parse("<Key>c: insert(x)", &errors);
    MLTranslation* entry = source->entries;
    // Starting from A, B: inserting at position 1 gives A C B. Inserting at 9, which is past the
    // end, appends: A C B C. MLInsertTrans puts the entry in front: C A C B C. A negative position
    // or a null argument returns 0 and changes nothing.
    EXPECT_EQ(MLInsertTransAt(entry, table, 1), 1);
    EXPECT_EQ(MLInsertTransAt(entry, table, 9), 1);
    EXPECT_EQ(MLInsertTrans(entry, table), 1);
    EXPECT_EQ(MLInsertTransAt(entry, table, -1), 0);
    EXPECT_EQ(MLInsertTrans(nullptr, table), 0);
    EXPECT_EQ(MLInsertTrans(entry, nullptr), 0);
    std::string keys;
    for (MLTranslation* e = table->entries; e; e = e->next) keys += static_cast<char>(e->key);
    EXPECT_EQ(keys, "CACBC");
    // The source is freed before printing, yet insert("x") still shows, so the table holds its own
    // copies of the inserted entry.
    _MLFreeTranslationTable(source);
    EXPECT_EQ(print(table).find("insert(\"x\")") != std::string::npos, true);
    _MLFreeTranslationTable(table);
}

}  // namespace
