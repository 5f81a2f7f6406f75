#include "ConfigCompare.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "config/ConfigFieldVisit.h"

namespace padchorus::testing {

namespace {

// Walks two records by their field table, so a new field is compared as soon as it has its
// row. Entries past a list's count are not compared; the counts themselves are.
template <typename Record>
class Differences {
public:
    // Fields are named path.key, list entries listPrefix + key[index].
    Differences(std::string path, std::string listPrefix, const Record& expected,
                const Record& actual, std::vector<std::string>& out)
        : path_(std::move(path)),
          listPrefix_(std::move(listPrefix)),
          expected_(expected),
          actual_(actual),
          out_(out) {}

    template <typename Rule, typename Field, typename Default>
    void field(Rule, const FieldInfo& info, Field Record::*member, Default) {
        compare(path_ + "." + info.key, expected_.*member, actual_.*member);
    }

    template <typename Element, size_t Capacity, typename Count, typename When>
    void list(const ListInfo& info, Element (Record::*elements)[Capacity], Count Record::*count,
              When) {
        compare(path_ + "." + info.countKey, expected_.*count, actual_.*count);
        const int both = std::min(countedEntries(expected_.*count, static_cast<int>(Capacity)),
                                  countedEntries(actual_.*count, static_cast<int>(Capacity)));
        for (int i = 0; i < both; ++i) {
            std::string entryPath = listPrefix_ + info.key + "[" + std::to_string(i) + "]";
            Differences<Element> entry(entryPath, entryPath + ".", (expected_.*elements)[i],
                                       (actual_.*elements)[i], out_);
            Fields<Element>::visit(entry);
        }
    }

private:
    template <typename Value>
    void compare(const std::string& path, Value expected, Value actual) {
        if (expected == actual) return;
        std::ostringstream line;
        line << path << ": expected " << +static_cast<long long>(expected) << ", got "
             << +static_cast<long long>(actual);
        out_.push_back(line.str());
    }

    template <size_t N>
    void compare(const std::string& path, const char (&expected)[N], const char (&actual)[N]) {
        if (std::strncmp(expected, actual, N) != 0) {
            out_.push_back(path + ": expected \"" + expected + "\", got \"" + actual + "\"");
        }
    }

    void compare(const std::string& path, const ZoneThresholds& expected,
                 const ZoneThresholds& actual) {
        for (int i = 0; i < kZoneThresholdCount; ++i) {
            compare(path + "[" + std::to_string(i) + "]", expected[i], actual[i]);
        }
    }

    const std::string path_;
    const std::string listPrefix_;
    const Record& expected_;
    const Record& actual_;
    std::vector<std::string>& out_;
};

}  // namespace

std::vector<std::string> configDifferences(const Config& expected, const Config& actual) {
    std::vector<std::string> out;
    Differences<Config> differences("config", "", expected, actual, out);
    Fields<Config>::visit(differences);
    return out;
}

}  // namespace padchorus::testing
