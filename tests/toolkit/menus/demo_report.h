// What the menu program prints before "ready": its windows by name and,
// for each menu, the entry height and the top of every entry. Read by the
// tests and by the menu benchmark.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace menutest {

struct DemoReport {
    std::map<std::string, Window> windows;
    std::map<std::string, std::vector<int>> layouts;  // top of each entry
    std::map<std::string, int> heights;               // entry height
};

inline DemoReport read_demo_report(const std::string& text) {
    DemoReport report;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        if (kind == "window") {
            std::string id;
            words >> id;
            report.windows[name] = static_cast<Window>(std::stoul(id, nullptr, 16));
        } else if (kind == "layout") {
            int height = 0, y = 0;
            words >> height;
            report.heights[name] = height;
            while (words >> y) report.layouts[name].push_back(y);
        }
    }
    return report;
}

}  // namespace menutest
