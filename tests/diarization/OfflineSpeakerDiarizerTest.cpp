#include "diarization/DiarizationModelFiles.h"
#include "diarization/OfflineSpeakerDiarizer.h"
#include "diarization/OfflineSpeakerDiarizerError.h"

#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumivane {
namespace {

using testing::TestEnvironment;
using testing::writeFile;
namespace Package = DiarizationPackage;

std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    }
    return out;
}

std::string floats(std::initializer_list<float> values) {
    std::string bytes;
    for (float v : values) {
        char raw[4];
        std::memcpy(raw, &v, 4); // little-endian host
        bytes.append(raw, 4);
    }
    return bytes;
}

void writePsi(const std::filesystem::path& folder, const std::string& encoded) {
    writeFile(folder / "plda-parameters.json", R"({"tensors":{"psi":{"shape":[2],"data_base64":")" + encoded + R"("}}})");
}

std::filesystem::path modelFolder(const TestEnvironment& env, bool complete = true) {
    const auto folder = env.root() / "share" / "DiarizationModels";
    for (const char* model : {"Segmentation.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc"})
        std::filesystem::create_directories(folder / model);
    if (complete) {
        std::filesystem::create_directories(folder / "FBank.mlmodelc");
        writePsi(folder, base64(floats({1.5f, -2.0f})));
    }
    return folder;
}

struct FakeEngine final : Package::Engine {
    struct FakeModel : Package::Model {
        std::string name;
        Package::ComputeUnits units;
    };
    bool offline = false;
    int loads = 0;
    std::string failLoading;
    Package::ModelSet received;
    std::vector<Package::Segment> result;

    void setOfflineMode() override { offline = true; }
    bool isOffline() const override { return offline; }
    std::shared_ptr<Package::Model> loadModel(const std::filesystem::path& path, Package::ComputeUnits units) override {
        ++loads;
        if (path.filename() == failLoading) throw std::runtime_error("model did not load");
        auto model = std::make_shared<FakeModel>();
        model->name = path.filename();
        model->units = units;
        return model;
    }
    std::unique_ptr<Package::Manager> makeManager(Package::ModelSet models) override {
        received = models;
        struct Manager : Package::Manager {
            FakeEngine& engine;
            explicit Manager(FakeEngine& e) : engine(e) {}
            std::vector<Package::Segment> process(const std::filesystem::path&) override { return engine.result; }
        };
        return std::make_unique<Manager>(*this);
    }
};

RunContext context() { return RunContext(SystemClock::shared()); }

TEST(DiarizationModelFiles, ListsMissingItemsInOrder) {
    TestEnvironment env;
    const auto folder = modelFolder(env, false);
    EXPECT_EQ(DiarizationModelFiles::missingItems(folder), (std::vector<std::string>{"FBank.mlmodelc", "plda-parameters.json"}));
    EXPECT_EQ(DiarizationModelFiles::bundled(env.root() / "share"), std::nullopt);
    std::filesystem::create_directories(folder / "FBank.mlmodelc");
    writePsi(folder, base64(floats({1.0f})));
    EXPECT_EQ(DiarizationModelFiles::bundled(env.root() / "share"), folder);
}

TEST(DiarizationModelFiles, ReadsThePsiVector) {
    TestEnvironment env;
    const auto folder = env.root();
    auto encoded = base64(floats({1.5f, -2.0f}) + "x");
    encoded.insert(4, "\\n"); // a JSON line break inside the text is skipped
    writePsi(folder, encoded);
    EXPECT_EQ(DiarizationModelFiles::pldaPsi(folder), (std::vector<double>{1.5, -2.0}));
    const auto unreadable = [&](const std::string& json) {
        writeFile(folder / "plda-parameters.json", json);
        try {
            DiarizationModelFiles::pldaPsi(folder);
        } catch (const OfflineSpeakerDiarizerError& e) {
            return e.errorCase() == OfflineSpeakerDiarizerError::Case::pldaParametersUnreadable;
        }
        return false;
    };
    EXPECT_TRUE(unreadable(R"({"tensors":{"psi":{"data_base64":")" + base64("abc") + R"("}}})"));
    EXPECT_TRUE(unreadable("not json"));
    EXPECT_TRUE(unreadable(R"({"tensors":[]})"));
    EXPECT_TRUE(unreadable(R"({"tensors":{"psi":{"data_base64":5}}})"));
    EXPECT_TRUE(unreadable(R"({"tensors":{"psi":{"data_base64":"AAAAA"}}})"));
}

TEST(OfflineSpeakerDiarizer, ReportsMissingModelsAndRetriesPreparationLater) {
    TestEnvironment env;
    auto engine = std::make_shared<FakeEngine>();
    const auto folder = modelFolder(env, false);
    OfflineSpeakerDiarizer diarizer(folder, Package::ComputeUnits::all, engine);
    EXPECT_TRUE(OfflineSpeakerDiarizer::networkDisabled(engine) || engine->offline);
    try {
        diarizer.diarize(env.root() / "a.wav", context());
        ADD_FAILURE();
    } catch (const OfflineSpeakerDiarizerError& e) {
        EXPECT_EQ(e, OfflineSpeakerDiarizerError::modelsMissing({"FBank.mlmodelc", "plda-parameters.json"}));
    }
    EXPECT_EQ(engine->loads, 0);

    modelFolder(env, true);
    engine->failLoading = "Embedding.mlmodelc";
    EXPECT_THROW(diarizer.diarize(env.root() / "a.wav", context()), std::runtime_error);
    EXPECT_EQ(engine->loads, 3); // later models are not tried

    engine->failLoading.clear();
    engine->result = {{0.0f, 1.0f, "x"}};
    EXPECT_EQ(diarizer.diarize(env.root() / "a.wav", context()), (std::vector<DiarizedTurn>{{0, 1000, 0}}));
    EXPECT_EQ(engine->received.psi, (std::vector<double>{1.5, -2.0}));
    const auto* filterBank = dynamic_cast<FakeEngine::FakeModel*>(engine->received.filterBank.get());
    ASSERT_NE(filterBank, nullptr);
    EXPECT_EQ(filterBank->units, Package::ComputeUnits::cpuOnly);
    const int loadsAfterPreparing = engine->loads;
    diarizer.diarize(env.root() / "a.wav", context());
    EXPECT_EQ(engine->loads, loadsAfterPreparing); // prepared once per instance

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(diarizer.diarize(env.root() / "a.wav", RunContext(SystemClock::shared(), stop.get_token())), CancellationError);
}

TEST(OfflineSpeakerDiarizer, TheSystemEngineIsUnavailableOnThisComputer) {
    TestEnvironment env;
    OfflineSpeakerDiarizer diarizer(modelFolder(env), Package::ComputeUnits::all);
    EXPECT_THROW(diarizer.diarize(env.root() / "a.wav", context()), Package::EngineUnavailable);
}

std::vector<DiarizedTurn> turns(std::vector<OfflineSpeakerDiarizer::SpeakerSegment> segments) {
    return OfflineSpeakerDiarizer::turns(segments);
}

TEST(OfflineSpeakerDiarizer, TurnsRelabelMinorSpeakersAndMergeTouchingSpans) {
    EXPECT_EQ(turns({{0.0, 10.0, "x"}, {12.0, 12.5, "y"}}), (std::vector<DiarizedTurn>{{0, 10000, 0}, {12000, 12500, 0}}));
    // 6 of 100 s is minor, 8 of 100 s is not.
    EXPECT_EQ(turns({{0, 94, "a"}, {94, 100, "b"}}), (std::vector<DiarizedTurn>{{0, 100000, 0}}));
    EXPECT_EQ(turns({{0, 92, "a"}, {92, 100, "b"}}), (std::vector<DiarizedTurn>{{0, 92000, 0}, {92000, 100000, 1}}));
    std::vector<OfflineSpeakerDiarizer::SpeakerSegment> fifteen;
    for (int i = 0; i < 15; ++i) fifteen.push_back({i * 2.0, i * 2.0 + 1, "s" + std::to_string(i)});
    EXPECT_EQ(turns(fifteen).size(), 15u);
    EXPECT_EQ(turns(fifteen).back().cluster, 14);
    // A minor span between two majors 1 s away on either side takes the earlier one's label.
    EXPECT_EQ(turns({{0, 50, "a"}, {51, 51.5, "m"}, {52.5, 100, "b"}}),
              (std::vector<DiarizedTurn>{{0, 50000, 0}, {51000, 51500, 0}, {52500, 100000, 1}}));
    EXPECT_EQ(turns({{1, 2, "a"}, {2, 3, "a"}}), (std::vector<DiarizedTurn>{{1000, 3000, 0}}));
    EXPECT_EQ(turns({{1, 2, "a"}, {2.001, 3, "a"}}).size(), 2u);
    EXPECT_EQ(turns({{0.0625, 1, "a"}, {5, 5, "b"}, {NAN, 3, "c"}}), (std::vector<DiarizedTurn>{{63, 1000, 0}}));
    EXPECT_EQ(turns({{5, 9, "first-label"}, {0, 4, "second-label"}}).front(), (DiarizedTurn{0, 4000, 0}));
}

} // namespace
} // namespace lumivane
