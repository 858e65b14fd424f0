// The toolkit's X error printer and handlers on a private server.
#include <gtest/gtest.h>

#include <X11/Xproto.h>

#include <string>

#include "tests/support/capture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/display/xerror_print.h"

namespace {

// Each test runs against a depth-24 server with MLSimpleErrorHandler installed, and the previous
// handler comes back afterwards.
class XErrors : public ToolkitServer<24> {
protected:
    void SetUp() override {
        display = server->open();
        previous = XSetErrorHandler(MLSimpleErrorHandler);
    }
    void TearDown() override {
        // Syncing first makes any late errors reach the toolkit handler before the previous one is
        // restored.
        XSync(display.get(), False);
        XSetErrorHandler(previous);
    }
    // What the handler printed for the errors of one step.
    template <typename Step>
    std::string printed(Step step) {
        // The sync before capturing keeps earlier errors out of the text; the sync after makes the
        // step's own errors arrive while capture is active.
        XSync(display.get(), False);
        qortest::StderrCapture capture;
        step();
        XSync(display.get(), False);
        return capture.text();
    }
    // A line as the X error database words it (with its built-in default).
    std::string line(const char* key, const char* fallback, unsigned long value) {
        char format[256], number[32];
        // The database text, or the fallback, must hold a % followed by d, u or x. The value
        // replaces that conversion in hex or in decimal. For example, "ResourceID 0x%x" with kGone
        // gives "ResourceID 0x3fffff0".
        XGetErrorDatabaseText(display.get(), "XlibMessage", key, fallback, format, sizeof format);
        std::string f = format;
        size_t percent = f.find('%');
        size_t conversion = f.find_first_of("dux", percent);
        snprintf(number, sizeof number, f[conversion] == 'x' ? "%lx" : "%lu", value);
        return f.substr(0, percent) + number + f.substr(conversion + 1);
    }
    qortest::DisplayPtr display;
    XErrorHandler previous = nullptr;
    static constexpr Window kGone = 0x3fffff0;
};

TEST_F(XErrors, VanishedWindowsAreSilent) {
    // Getting attributes, querying the tree and getting the geometry of a window that does not
    // exist must print nothing.
    EXPECT_EQ(printed([&] {
                  XWindowAttributes attributes;
                  XGetWindowAttributes(display.get(), kGone, &attributes);
                  Window root, parent, *children = nullptr;
                  unsigned count;
                  // The children list is freed only when the query succeeded and returned one.
                  if (XQueryTree(display.get(), kGone, &root, &parent, &children, &count) && children) XFree(children);
                  int x, y;
                  unsigned w, h, b, d;
                  XGetGeometry(display.get(), kGone, &root, &x, &y, &w, &h, &b, &d);
              }),
              "");
}

TEST_F(XErrors, OtherErrorsArePrintedInFull) {
    std::string text = printed([&] { XMapWindow(display.get(), kGone); });
    char value[32];
    snprintf(value, sizeof value, "0x%lx", static_cast<unsigned long>(kGone));
    // The catalogue line, then the X library's own lines.
    EXPECT_NE(text.find("error from request code 8.0 on value " + std::string(value)), std::string::npos) << text;
    EXPECT_NE(text.find("BadWindow"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  " + line("MajorCode", "Request Major code %d", 8) + " (X_MapWindow)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  " + line("ResourceID", "ResourceID 0x%x", kGone) + "\n"), std::string::npos) << text;
    // The serial is the real one and cannot be known. With 0 the line ends in "#0", and dropping
    // that last character leaves the prefix to search for.
    const std::string serial = line("ErrorSerial", "Error Serial #%d", 0);
    EXPECT_NE(text.find("\n  " + serial.substr(0, serial.size() - 1)), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(XErrors, ValueAndAtomErrorsNameTheBadValue) {
    std::string atom = printed([&] { XGetAtomName(display.get(), 0x7ffffff); });
    // 0x7ffffff names no atom, so the error line must show it as the AtomID.
    EXPECT_NE(atom.find("\n  " + line("AtomID", "AtomID 0x%x", 0x7ffffff) + "\n"), std::string::npos) << atom;
    std::string bad_value = printed([&] {
        XSetWindowAttributes attributes{};
        // 99 is outside the gravity range, so XCreateWindow fails with BadValue, and the value
        // line must name 99.
        attributes.win_gravity = 99;
        Window w = XCreateWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 1, 1, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWWinGravity, &attributes);
        XDestroyWindow(display.get(), w);
    });
    EXPECT_NE(bad_value.find("\n  " + line("Value", "Value 0x%x", 99) + "\n"), std::string::npos) << bad_value;
}

TEST_F(XErrors, PrinterResultSaysWhetherToGoOn) {
    XErrorEvent error{};
    error.type = 0;
    error.display = display.get();
    error.request_code = X_MapWindow;
    struct Case {
        unsigned char code;
        int result;
    } cases[] = {{BadImplementation, 0}, {BadWindow, 1}, {BadAlloc, 1}};
    for (const Case& c : cases) {
        error.error_code = c.code;
        qortest::StderrCapture capture;
        // The printer returns 0 for BadImplementation and 1 for BadWindow and BadAlloc. The
        // ignoring handler returns 0 for all three.
        EXPECT_EQ(MLPrintDefaultErrorMessage(display.get(), &error, stderr), c.result) << int(c.code);
        EXPECT_EQ(MLIgnoreErrorHandler(display.get(), &error), 0);
    }
}

}  // namespace
