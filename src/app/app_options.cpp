/*
 * Walks the arguments once, letting parseProfileFlag claim profile flags first, then reads the
 * help, tour and link arguments. Unknown double-dash options and a second link throw ConfigError.
 * Other single-dash arguments are left for the toolkit, and those listed as taking a value also
 * skip the argument that follows them.
 */
#include "app/app_options.h"

#include <cstdio>
#include <set>

namespace plr {
namespace {

// The toolkit's options that take the next argument as their value.
const std::set<std::string> kQtValueOptions = {
    "-platform",        "-platformpluginpath",
    "-platformtheme",   "-plugin",
    "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle",    "-display",
    "-geometry",        "-name",
    "-title",           "-session",
};

} // namespace

const char* const kAppUsage = "usage: pelorin-wallet [options] [pelorin:ADDRESS]\n"
                              "  --tour DIR           save a picture of every screen in DIR, "
                              "then exit\n"
                              "  --tour-size WxH      the window's size for the tour "
                              "(default 390x844)\n"
                              "  --help               show this help\n";

AppOptions parseAppOptions(int argc, char** argv) {
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (parseProfileFlag(argc, argv, i, options.profile))
            continue;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--tour") {
            // A missing or empty directory is an error, not a silent run without the tour.
            if (i + 1 >= argc || std::string(argv[i + 1]).empty())
                throw ConfigError("--tour needs a directory");
            options.tourDir = argv[++i];
        } else if (arg == "--tour-size") {
            // A missing value becomes empty and then fails the parse below with the same message.
            const std::string size = i + 1 < argc ? argv[++i] : "";
            int width = 0;
            int height = 0;
            char extra = 0;
            // The trailing %c catches extra text: "390x844" converts two fields and passes, while
            // "390x844px" converts three and fails. Sizes must lie between 360x640 and 7680x4320.
            if (std::sscanf(size.c_str(), "%dx%d%c", &width, &height, &extra) != 2 || width < 360 ||
                height < 640 || width > 7680 || height > 4320)
                throw ConfigError("--tour-size needs WIDTHxHEIGHT, at least 360x640, got \"" +
                                  size + "\"");
            options.tourWidth = width;
            options.tourHeight = height;
        } else if (arg.rfind("--", 0) == 0) {
            throw ConfigError("unknown option " + arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A value option at the end of the arguments has nothing after it to skip.
            if (kQtValueOptions.count(arg) && i + 1 < argc)
                ++i;
        } else if (!options.link.empty()) {
            throw ConfigError("only one link may be given, got " + options.link + " and " + arg);
        } else {
            options.link = arg;
        }
    }
    return options;
}

} // namespace plr
