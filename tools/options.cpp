/*
 * Walks the arguments two at a time into a map, then looks for the required names, stopping at the
 * first problem.
 */
#include "tools/options.h"

#include <algorithm>
#include <iostream>

namespace tarvelo::cli {

std::optional<Options> parse_options(const std::vector<std::string>& args,
                                     std::initializer_list<const char*> known,
                                     std::initializer_list<const char*> required) {
    Options options;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == k; })) {
            std::cerr << "unknown option: " << name << "\n";
            return std::nullopt;
        }
        // A name in last place has no partner: for "--bars 8 --tempo", i is 2 and i + 1 equals the
        // size, 3.
        if (i + 1 >= args.size()) {
            std::cerr << "missing value after " << name << "\n";
            return std::nullopt;
        }
        // emplace leaves an existing entry alone and returns false, which is how a repeated name
        // shows.
        if (!options.emplace(name, args[i + 1]).second) {
            std::cerr << name << " given twice\n";
            return std::nullopt;
        }
    }
    for (const char* r : required) {
        if (options.count(r) == 0) {
            std::cerr << "missing " << r << "\n";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace tarvelo::cli
