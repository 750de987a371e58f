// Built on the installed package alone (see CMakeLists.txt): each test is
// something a program on the analytics client does with the public types.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "LooplessMainQueue.h"
#include "ZeraZov/Client/ZeraZovSDK.h"
#include "ZeraZov/Core/Config/ZeraZovConfig.h"
#include "ZeraZov/Integrations/Replay/ZeraZovRageClickConfig.h"
#include "ZeraZov/Integrations/Replay/ZeraZovReplayQueue.h"
#include "ZeraZov/Integrations/Surveys/ZeraZovDisplaySurvey.h"
#include "ZeraZov/Integrations/Surveys/ZeraZovSurveyResponse.h"

namespace {

using zerazov::ZeraZovSurveyResponse;
using zerazov::ZeraZovSurveyResponseType;

// A folder of the test's own, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        auto pattern = (std::filesystem::temp_directory_path() / "tessivar-consumer-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = made;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A renderer's side of a survey: it reads what it is handed, reports answers and
// reads where to go next.
TEST(InstalledPackage, ARendererReadsASurveyAndReportsAnswers) {
    const auto choice = std::make_shared<const zerazov::ZeraZovDisplayChoiceQuestion>(
        zerazov::ZeraZovDisplaySurveyQuestion::Fields{.id = "q1", .question = "Which display?"},
        zerazov::ZeraZovDisplayChoiceQuestion::Fields{.choices = {"left", "right"}, .isMultipleChoice = true});
    const zerazov::ZeraZovDisplaySurvey survey({.id = "s1", .name = "Displays", .questions = {choice}});
    ASSERT_EQ(survey.questions().size(), 1U);
    const auto* asked = dynamic_cast<const zerazov::ZeraZovDisplayChoiceQuestion*>(survey.questions()[0].get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->choices(), (std::vector<std::string>{"left", "right"}));
    EXPECT_TRUE(asked->isMultipleChoice());

    const auto answers = std::vector<ZeraZovSurveyResponse>{
        ZeraZovSurveyResponse::link(true), ZeraZovSurveyResponse::rating(4), ZeraZovSurveyResponse::openEnded("ok"),
        ZeraZovSurveyResponse::singleChoice("left"), ZeraZovSurveyResponse::multipleChoice(asked->choices())};
    const auto types = std::vector<ZeraZovSurveyResponseType>{
        ZeraZovSurveyResponseType::link, ZeraZovSurveyResponseType::rating, ZeraZovSurveyResponseType::openEnded,
        ZeraZovSurveyResponseType::singleChoice, ZeraZovSurveyResponseType::multipleChoice};
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i].type(), types[i]) << i;
    EXPECT_EQ(answers[0].linkClicked(), true);
    EXPECT_EQ(answers[1].ratingValue(), 4);
    EXPECT_EQ(answers[2].textValue(), "ok");
    EXPECT_EQ(answers[3].selectedOptions(), (std::vector<std::string>{"left"}));
    EXPECT_EQ(answers[4].selectedOptions(), asked->choices());

    const zerazov::ZeraZovNextSurveyQuestion next({.questionIndex = 1, .isSurveyCompleted = true});
    EXPECT_EQ(next.questionIndex(), 1);
    EXPECT_TRUE(next.isSurveyCompleted());
}

TEST(InstalledPackage, RageClickSettingsAreMadeReadAndWritten) {
    zerazov::ZeraZovRageClickConfig settings;
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.thresholdPoints, 30.0);
    EXPECT_EQ(settings.timeoutInterval, 1.0);
    EXPECT_EQ(settings.minimumTapCount, 3);
    settings.enabled = false;
    settings.thresholdPoints = 12.5;
    settings.timeoutInterval = 0.5;
    settings.minimumTapCount = 5;
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.thresholdPoints, 12.5);
    EXPECT_EQ(settings.timeoutInterval, 0.5);
    EXPECT_EQ(settings.minimumTapCount, 5);
}

// The replay queue is the set-up's: none before it and after a close, and the one
// that a session's snapshot events go to in between.
TEST(InstalledPackage, AClientHandsOutTheReplayQueueOfItsSetUp) {
    LooplessMainQueue mainQueue;
    ScratchFolder folder;
    zerazov::ZeraZovSDK::Environment environment;
    environment.mainQueue = &mainQueue;
    environment.storageBaseFolder = folder.path();
    const auto client = zerazov::ZeraZovSDK::create(environment);
    EXPECT_EQ(client->replayQueue(), nullptr);
    EXPECT_EQ(client->queue(), nullptr);

    // Nothing is sent: no flags or remote configuration asked for, no timer, and a
    // flush threshold far above the one event.
    auto config = std::make_shared<zerazov::ZeraZovConfig>("installed-package", "http://127.0.0.1:9");
    config->preloadFeatureFlags = false;
    config->disableRemoteConfigForTesting = true;
    config->disableQueueTimerForTesting = true;
    config->disableReachabilityForTesting = true;
    config->disableFlushOnBackgroundForTesting = true;
    config->captureApplicationLifecycleEvents = false;
    config->captureScreenViews = false;
    config->flushAt = 100;
    client->setup(config);
    ASSERT_TRUE(client->isEnabled());
    const auto replay = client->replayQueue();
    ASSERT_NE(replay, nullptr);
    client->capture("$snapshot", nlohmann::json{{"$snapshot_data", nlohmann::json::array()}});
    EXPECT_EQ(replay->innerQueue().depth(), 1U);
    EXPECT_EQ(client->queue()->depth(), 0U);

    client->close();
    EXPECT_EQ(client->replayQueue(), nullptr);
}

}  // namespace
