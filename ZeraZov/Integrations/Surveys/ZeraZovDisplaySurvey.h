/*
 * Holds the read-only model of a survey that the client passes to an application's renderer: the
 * survey, its questions, its optional appearance, and the two enumerations their fields use. Each
 * class takes a Fields struct by value, moves it into a const member and exposes it only through
 * getters, so nothing changes after construction. Questions share a base class that holds the
 * common fields, and a renderer tells their kinds apart by the concrete subclass. enumFromRawValue
 * turns stored integers back into the enumerations and gives nothing for out-of-range numbers.
 */
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zerazov {

// The case of an enumeration whose raw values run from 0 to Count - 1; nothing for
// any other number.
template <typename Enum, int Count>
constexpr std::optional<Enum> enumFromRawValue(int rawValue) {
    // With Count 2, raw values 0 and 1 give a case, while -1 and 2 give nothing. Count must equal
    // the number of cases, because the cast accepts any in-range value.
    if (rawValue < 0 || rawValue >= Count) return std::nullopt;
    return static_cast<Enum>(rawValue);
}

// How a survey's descriptive text is written.
enum class ZeraZovDisplaySurveyTextContentType : int {
    // These raw values are the ones textContentTypeFromRawValue accepts, so adding a case means
    // raising its Count from 2.
    html = 0,
    text = 1,
};

constexpr std::optional<ZeraZovDisplaySurveyTextContentType> textContentTypeFromRawValue(int rawValue) {
    return enumFromRawValue<ZeraZovDisplaySurveyTextContentType, 2>(rawValue);
}

// How a rating question asks for its value.
enum class ZeraZovDisplaySurveyRatingType : int {
    // As with the text content type, adding a case here means raising the Count of 2 in
    // ratingTypeFromRawValue.
    number = 0,
    emoji = 1,
};

constexpr std::optional<ZeraZovDisplaySurveyRatingType> ratingTypeFromRawValue(int rawValue) {
    return enumFromRawValue<ZeraZovDisplaySurveyRatingType, 2>(rawValue);
}

// How a survey asks to be drawn; every colour and text is the renderer's to
// interpret, and an absent one means the renderer's own choice.
class ZeraZovDisplaySurveyAppearance {
public:
    // Every member defaults to absent except displayThankYouMessage, which defaults to false, so
    // an aggregate initialiser need name only the members a survey sets.
    struct Fields {
        std::optional<std::string> fontFamily{};
        std::optional<std::string> backgroundColor{};
        std::optional<std::string> borderColor{};
        std::optional<std::string> submitButtonColor{};
        std::optional<std::string> submitButtonText{};
        std::optional<std::string> submitButtonTextColor{};
        std::optional<std::string> textColor{};
        std::optional<std::string> descriptionTextColor{};
        std::optional<std::string> ratingButtonColor{};
        std::optional<std::string> ratingButtonActiveColor{};
        std::optional<std::string> inputBackground{};
        std::optional<std::string> inputTextColor{};
        std::optional<std::string> placeholder{};
        std::optional<double> surveyPopupDelaySeconds{};
        bool displayThankYouMessage = false;
        std::optional<std::string> thankYouMessageHeader{};
        std::optional<std::string> thankYouMessageDescription{};
        // Absent by default, unlike a question's description type, which defaults to text.
        std::optional<ZeraZovDisplaySurveyTextContentType> thankYouMessageDescriptionContentType{};
        std::optional<std::string> thankYouMessageCloseButtonText{};
    };

    // Because the member is const, copy and move assignment are unavailable; copy construction
    // still works.
    explicit ZeraZovDisplaySurveyAppearance(Fields fields) : fields_(std::move(fields)) {}

    // Each getter returns a reference into the const fields, valid only as long as this appearance
    // exists.
    const std::optional<std::string>& fontFamily() const { return fields_.fontFamily; }
    const std::optional<std::string>& backgroundColor() const { return fields_.backgroundColor; }
    const std::optional<std::string>& borderColor() const { return fields_.borderColor; }
    const std::optional<std::string>& submitButtonColor() const { return fields_.submitButtonColor; }
    const std::optional<std::string>& submitButtonText() const { return fields_.submitButtonText; }
    const std::optional<std::string>& submitButtonTextColor() const { return fields_.submitButtonTextColor; }
    const std::optional<std::string>& textColor() const { return fields_.textColor; }
    const std::optional<std::string>& descriptionTextColor() const { return fields_.descriptionTextColor; }
    const std::optional<std::string>& ratingButtonColor() const { return fields_.ratingButtonColor; }
    const std::optional<std::string>& ratingButtonActiveColor() const { return fields_.ratingButtonActiveColor; }
    const std::optional<std::string>& inputBackground() const { return fields_.inputBackground; }
    const std::optional<std::string>& inputTextColor() const { return fields_.inputTextColor; }
    const std::optional<std::string>& placeholder() const { return fields_.placeholder; }
    const std::optional<double>& surveyPopupDelaySeconds() const { return fields_.surveyPopupDelaySeconds; }
    bool displayThankYouMessage() const { return fields_.displayThankYouMessage; }
    const std::optional<std::string>& thankYouMessageHeader() const { return fields_.thankYouMessageHeader; }
    const std::optional<std::string>& thankYouMessageDescription() const { return fields_.thankYouMessageDescription; }
    const std::optional<ZeraZovDisplaySurveyTextContentType>& thankYouMessageDescriptionContentType() const {
        return fields_.thankYouMessageDescriptionContentType;
    }
    const std::optional<std::string>& thankYouMessageCloseButtonText() const {
        return fields_.thankYouMessageCloseButtonText;
    }

private:
    const Fields fields_;
};

// What every question of a survey has; its kind is the subclass the renderer finds.
// Fixed when survey logic makes it, so that every renderer sharing it sees the same.
class ZeraZovDisplaySurveyQuestion {
public:
    // id and question default to empty strings; nothing checks that an id is non-empty or unique.
    struct Fields {
        std::string id{};
        std::string question{};
        std::optional<std::string> questionDescription{};
        ZeraZovDisplaySurveyTextContentType questionDescriptionContentType = ZeraZovDisplaySurveyTextContentType::text;
        bool isOptional = false;
        std::optional<std::string> buttonText{};
    };

    explicit ZeraZovDisplaySurveyQuestion(Fields fields) : fields_(std::move(fields)) {}
    // The virtual destructor makes the class polymorphic, so a renderer can find a question's kind
    // with dynamic_cast on the base pointer.
    virtual ~ZeraZovDisplaySurveyQuestion() = default;

    // These references point into the const fields and stay valid as long as the question object
    // does.
    const std::string& id() const { return fields_.id; }
    const std::string& question() const { return fields_.question; }
    const std::optional<std::string>& questionDescription() const { return fields_.questionDescription; }
    ZeraZovDisplaySurveyTextContentType questionDescriptionContentType() const {
        return fields_.questionDescriptionContentType;
    }
    bool isOptional() const { return fields_.isOptional; }
    const std::optional<std::string>& buttonText() const { return fields_.buttonText; }

private:
    const Fields fields_;
};

// A question answered in the respondent's own words.
class ZeraZovDisplayOpenQuestion final : public ZeraZovDisplaySurveyQuestion {
public:
    using ZeraZovDisplaySurveyQuestion::ZeraZovDisplaySurveyQuestion;
};

// A question that offers a link to follow.
class ZeraZovDisplayLinkQuestion final : public ZeraZovDisplaySurveyQuestion {
public:
    struct Fields {
        // link may be absent, which leaves a link question with no link to offer.
        std::optional<std::string> link{};
    };

    // A subclass takes the shared question fields and its own fields separately, and each layer
    // keeps its part const.
    ZeraZovDisplayLinkQuestion(ZeraZovDisplaySurveyQuestion::Fields question, Fields fields)
        : ZeraZovDisplaySurveyQuestion(std::move(question)), fields_(std::move(fields)) {}

    const std::optional<std::string>& link() const { return fields_.link; }

private:
    const Fields fields_;
};

// A question answered with a value on a scale.
class ZeraZovDisplayRatingQuestion final : public ZeraZovDisplaySurveyQuestion {
public:
    struct Fields {
        ZeraZovDisplaySurveyRatingType ratingType = ZeraZovDisplaySurveyRatingType::number;
        // Both bounds default to 0 and are stored as given; nothing checks that the lower bound is
        // at most the upper.
        std::int64_t scaleLowerBound = 0;
        std::int64_t scaleUpperBound = 0;
        std::string lowerBoundLabel{};
        std::string upperBoundLabel{};
    };

    ZeraZovDisplayRatingQuestion(ZeraZovDisplaySurveyQuestion::Fields question, Fields fields)
        : ZeraZovDisplaySurveyQuestion(std::move(question)), fields_(std::move(fields)) {}

    ZeraZovDisplaySurveyRatingType ratingType() const { return fields_.ratingType; }
    std::int64_t scaleLowerBound() const { return fields_.scaleLowerBound; }
    std::int64_t scaleUpperBound() const { return fields_.scaleUpperBound; }
    const std::string& lowerBoundLabel() const { return fields_.lowerBoundLabel; }
    const std::string& upperBoundLabel() const { return fields_.upperBoundLabel; }

private:
    const Fields fields_;
};

// A question answered by picking one or more of its choices.
class ZeraZovDisplayChoiceQuestion final : public ZeraZovDisplaySurveyQuestion {
public:
    struct Fields {
        // The choices keep the order they were given in; nothing in this model shuffles them,
        // whatever shuffleOptions says.
        std::vector<std::string> choices{};
        bool hasOpenChoice = false;
        bool shuffleOptions = false;
        bool isMultipleChoice = false;
    };

    // The question fields go to the base class, and only the choice fields are kept here.
    ZeraZovDisplayChoiceQuestion(ZeraZovDisplaySurveyQuestion::Fields question, Fields fields)
        : ZeraZovDisplaySurveyQuestion(std::move(question)), fields_(std::move(fields)) {}

    const std::vector<std::string>& choices() const { return fields_.choices; }
    bool hasOpenChoice() const { return fields_.hasOpenChoice; }
    bool shuffleOptions() const { return fields_.shuffleOptions; }
    bool isMultipleChoice() const { return fields_.isMultipleChoice; }

private:
    const Fields fields_;
};

// A survey as the client hands it to the application's renderer (the surveys
// delegate of the configuration). Survey logic fills it in once and shares it
// read-only; nothing in this client makes one yet.
class ZeraZovDisplaySurvey {
public:
    using Date = std::chrono::system_clock::time_point;
    using Questions = std::vector<std::shared_ptr<const ZeraZovDisplaySurveyQuestion>>;

    // startDate and endDate are each optional and stored as given; nothing here compares them.
    struct Fields {
        std::string id{};
        std::string name{};
        // The elements are shared pointers to const, so copying a survey copies the pointers and
        // both copies share the same question objects.
        Questions questions{};
        std::optional<ZeraZovDisplaySurveyAppearance> appearance{};
        std::optional<Date> startDate{};
        std::optional<Date> endDate{};
    };

    explicit ZeraZovDisplaySurvey(Fields fields) : fields_(std::move(fields)) {}

    const std::string& id() const { return fields_.id; }
    const std::string& name() const { return fields_.name; }
    // The returned reference stays valid only as long as this survey exists.
    const Questions& questions() const { return fields_.questions; }
    const std::optional<ZeraZovDisplaySurveyAppearance>& appearance() const { return fields_.appearance; }
    const std::optional<Date>& startDate() const { return fields_.startDate; }
    const std::optional<Date>& endDate() const { return fields_.endDate; }

private:
    const Fields fields_;
};

}  // namespace zerazov
