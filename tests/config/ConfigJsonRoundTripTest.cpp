#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <type_traits>

#include "ConfigCompare.h"
#include "config/ConfigFieldVisit.h"
#include "config/ConfigJson.h"

namespace padchorus {
namespace {

using testing::configDifferences;
using ::testing::IsEmpty;

// Fills a record with random values the format can carry, by its field table, so that every
// new field takes part as soon as it has its row: integers within the row's range,
// enumeration codes inside their enumerations (never BASS_APPROACH, which the reader
// converts), printable texts up to each buffer's size, lists of up to 16 entries where the
// record carries them.
class RandomFiller {
public:
    explicit RandomFiller(std::mt19937& random) : random_(random) {}

    template <typename Record>
    void fill(Record& record) {
        RecordFiller<Record> filler{*this, record};
        Fields<Record>::visit(filler);
    }

private:
    template <typename Record>
    struct RecordFiller {
        RandomFiller& random;
        Record& record;

        template <typename Rule, typename Field, typename Default>
        void field(Rule, const FieldInfo& info, Field Record::*member, Default) {
            random.value(info, record.*member);
        }

        template <typename Element, size_t Capacity, typename Count, typename When>
        void list(const ListInfo&, Element (Record::*elements)[Capacity], Count Record::*count,
                  When readsAndWrites) {
            const int most = std::min(static_cast<int>(Capacity), 16);
            record.*count = static_cast<Count>(readsAndWrites(record) ? random.number(0, most) : 0);
            for (int i = 0; i < static_cast<int>(record.*count); ++i) {
                random.fill((record.*elements)[i]);
            }
        }
    };

    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
    void value(const FieldInfo& info, Number& field) {
        field =
            static_cast<Number>(std::uniform_int_distribution<int64_t>(info.lo, info.hi)(random_));
    }

    void value(const FieldInfo&, bool& field) { field = number(0, 1) == 1; }

    template <typename Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
    void value(const FieldInfo&, Enum& field) {
        const auto& table = EnumNames<Enum>::table;
        do {
            field = table[number(0, static_cast<int>(std::size(table)) - 1)].code;
        } while (isConvertedOnReading(field));
    }

    template <size_t N>
    void value(const FieldInfo&, char (&field)[N]) {
        std::string text(static_cast<size_t>(number(0, static_cast<int>(N) - 1)), ' ');
        for (char& c : text) c = static_cast<char>(number(32, 126));
        setText(field, text.c_str());
    }

    void value(const FieldInfo&, ZoneThresholds& thresholds) {
        for (uint8_t& threshold : thresholds) threshold = static_cast<uint8_t>(number(0, 255));
    }

    template <typename Enum>
    static bool isConvertedOnReading(Enum) {
        return false;
    }
    static bool isConvertedOnReading(PadAction action) {
        return action == PadAction::BASS_APPROACH;
    }

    std::mt19937& random_;
};

// The document carries one pair of bass lengths, taken by every controller with a bass pad;
// the others read their (unwritten) lengths as 500 and 5000.
void expectBassLengthsAsRead(Config& config) {
    const ControllerConfig* firstBass = nullptr;
    for (int i = 0; i < config.controllerCount && firstBass == nullptr; ++i) {
        if (hasBassPad(config.controllers[i])) firstBass = &config.controllers[i];
    }
    uint16_t noteMs = firstBass ? firstBass->bassNoteDurationMs : 500;
    uint16_t pedalMs = firstBass ? firstBass->bassPedalDurationMs : 5000;
    for (int i = 0; i < config.controllerCount; ++i) {
        ControllerConfig& k = config.controllers[i];
        bool bass = hasBassPad(k);
        k.bassNoteDurationMs = bass ? noteMs : 500;
        k.bassPedalDurationMs = bass ? pedalMs : 5000;
    }
}

TEST(ConfigJsonRoundTrip, RandomModelsReadBackIdentical) {
    auto original = std::make_unique<Config>();
    auto reread = std::make_unique<Config>();
    std::mt19937 seed(20261212);
    RandomFiller random(seed);
    for (int round = 0; round < 100; ++round) {
        *original = Config();
        random.fill(*original);
        const std::string text = writeConfigJson(*original);
        // Read over a different model: nothing of it may leak into the result.
        reread->resetToDefaults();
        ASSERT_TRUE(readConfigJson(*reread, text.c_str()));
        expectBassLengthsAsRead(*original);
        ASSERT_THAT(configDifferences(*original, *reread), IsEmpty()) << "round " << round;
    }
}

}  // namespace
}  // namespace padchorus
