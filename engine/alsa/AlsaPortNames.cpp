/*
 * Gives each listed port the name users see, "clientName:portName", with its numeric address as
 * the identifier, and marks repeated names so each stays distinct.
 */
#include "AlsaPortNames.h"

#include <map>

namespace padchorus {

namespace {

std::string plainName(const AlsaListedPort& port) {
    return port.clientName + ":" + port.portName;
}

std::string address(const AlsaListedPort& port) {
    return std::to_string(port.client) + ":" + std::to_string(port.port);
}

std::string suffixedName(const AlsaListedPort& port, const std::string& cardId, int number) {
    if (!cardId.empty()) return plainName(port) + " (" + cardId + ")";
    return plainName(port) + " #" + std::to_string(number);
}

}  // namespace

// seen counts each plain name in list order. For three program ports all named "A:B", the names
// become "A:B", "A:B #2" and "A:B #3". A repeat on a card with a known id gets "A:B (id)" instead,
// and cardId is asked only for repeats.
std::vector<MidiPortInfo> nameAlsaPorts(const std::vector<AlsaListedPort>& ports,
                                        const std::function<std::string(int card)>& cardId) {
    std::map<std::string, int> seen;
    std::vector<MidiPortInfo> named;
    for (const AlsaListedPort& port : ports) {
        const std::string plain = plainName(port);
        const int number = ++seen[plain];
        if (number == 1) {
            named.push_back({plain, address(port), port.kernel});
            continue;
        }
        const std::string id = port.card >= 0 ? cardId(port.card) : std::string();
        named.push_back({suffixedName(port, id, number), address(port), port.kernel});
    }
    return named;
}

}  // namespace padchorus
