/*
 * Builds survey responses with one factory for each response kind. Each factory calls the private
 * constructor with its type and fills only the field that kind uses, leaving the others absent.
 */
#include "ZeraZov/Integrations/Surveys/ZeraZovSurveyResponse.h"

#include <utility>

namespace zerazov {

ZeraZovSurveyResponse ZeraZovSurveyResponse::link(bool linkClicked) {
    ZeraZovSurveyResponse response(ZeraZovSurveyResponseType::link);
    // A link response always has linkClicked set, including when it is false, so for this kind the
    // field is never absent.
    response.linkClicked_ = linkClicked;
    return response;
}

ZeraZovSurveyResponse ZeraZovSurveyResponse::rating(std::optional<std::int64_t> ratingValue) {
    ZeraZovSurveyResponse response(ZeraZovSurveyResponseType::rating);
    response.ratingValue_ = ratingValue;
    return response;
}

ZeraZovSurveyResponse ZeraZovSurveyResponse::openEnded(std::optional<std::string> textValue) {
    ZeraZovSurveyResponse response(ZeraZovSurveyResponseType::openEnded);
    response.textValue_ = std::move(textValue);
    return response;
}

ZeraZovSurveyResponse ZeraZovSurveyResponse::singleChoice(std::optional<std::string> selectedOption) {
    ZeraZovSurveyResponse response(ZeraZovSurveyResponseType::singleChoice);
    // An absent option leaves selectedOptions absent; a given one becomes a one-element list, so
    // "A" reads back as ["A"].
    if (selectedOption) response.selectedOptions_ = std::vector<std::string>{std::move(*selectedOption)};
    return response;
}

ZeraZovSurveyResponse ZeraZovSurveyResponse::multipleChoice(std::optional<std::vector<std::string>> selectedOptions) {
    ZeraZovSurveyResponse response(ZeraZovSurveyResponseType::multipleChoice);
    // The options are stored as given, so an empty list stays an empty list and is distinct from
    // an absent one.
    response.selectedOptions_ = std::move(selectedOptions);
    return response;
}

}  // namespace zerazov
