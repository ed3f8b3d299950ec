// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "present/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vx {

namespace {

// A toolkit option's name has no dashes. takesValue means the option takes a value, given either
// after '=' or as the next argument.
struct ToolkitOption {
    std::string_view name;
    bool takesValue;
};

// Qt's options for every application, its widgets' and its X11 platform's.
constexpr std::array toolkitOptions{
    ToolkitOption{"platform", true},   ToolkitOption{"platformpluginpath", true},
    ToolkitOption{"platformtheme", true}, ToolkitOption{"plugin", true},
    ToolkitOption{"qwindowgeometry", true}, ToolkitOption{"qwindowicon", true},
    ToolkitOption{"qwindowtitle", true}, ToolkitOption{"session", true},
    ToolkitOption{"display", true},    ToolkitOption{"geometry", true},
    ToolkitOption{"name", true},       ToolkitOption{"style", true},
    ToolkitOption{"stylesheet", true}, ToolkitOption{"qmljsdebugger", true},
    ToolkitOption{"reverse", false},   ToolkitOption{"widgetcount", false},
    ToolkitOption{"sync", false},      ToolkitOption{"nograb", false},
    ToolkitOption{"dograb", false},    ToolkitOption{"testability", false},
};

} // namespace

const char *usageLine()
{
    return "vx-clackon [--help] [--version] [Qt options such as -platform NAME or -display NAME]";
}

// Arguments are read in order, and the first bad one returns Misuse. A --help that comes before
// any bad argument wins over everything. --version only marks the result, so a later bad argument
// still counts as misuse.
CommandLine readCommandLine(int argc, const char *const *argv)
{
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty string, which then fails the dash test and counts as
        // misuse.
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h")
            return {CommandLine::Action::Help, {}};
        if (arg == "--version") {
            result.action = CommandLine::Action::Version;
            continue;
        }
        // The toolkit takes its options with one dash or two, and some as -name=value.
        std::string_view name = arg;
        // A lone "-" keeps its dash and is reported as unexpected. A lone "--" leaves an empty
        // name and is reported as unknown.
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with("-") && name.size() > 1)
            name.remove_prefix(1);
        else
            return {CommandLine::Action::Misuse, "unexpected argument '" + std::string(arg) + "'"};
        // For example, "-style=fusion" gives bare "style" with an inline value.
        const auto equals = name.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        const std::string_view bare = name.substr(0, equals);
        const auto known = std::find_if(toolkitOptions.begin(), toolkitOptions.end(),
                                        [&](const ToolkitOption &o) { return o.name == bare; });
        // An option that takes no value cannot be given one, so "-sync=1" is misuse.
        if (known == toolkitOptions.end() || (inlineValue && !known->takesValue))
            return {CommandLine::Action::Misuse, "unknown option '" + std::string(arg) + "'"};
        // The next argument is taken as the value without being checked. So "-display --help" does
        // not ask for help.
        if (known->takesValue && !inlineValue) {
            if (i + 1 >= argc)
                return {CommandLine::Action::Misuse, "option '" + std::string(arg) + "' needs a value"};
            ++i;
        }
    }
    // The result is Play, or Version if --version was seen.
    return result;
}

} // namespace vx
