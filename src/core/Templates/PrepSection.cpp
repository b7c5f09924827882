#include "core/Templates/PrepSection.h"

namespace lumivane::PrepSection {

std::string promptInstructions(const std::optional<MeetingPrep>& prep) {
    if (!prep || prep->questions().empty())
        return {};
    std::string text = "\n\nThe note owner prepared these questions before the meeting:\n";
    int number = 0;
    for (const auto& question : prep->questions()) {
        if (number > 0)
            text += "\n";
        text += std::to_string(++number) + ". " + question.prompt;
    }
    text += "\n\nAdd one last topic titled \"" + std::string(title) +
            "\", after every other section. Give it one point for each question the meeting actually "
            "answered, in the "
            "order listed. Write each point as the question word for word, a colon, and what was said in "
            "answer, drawn "
            "from the transcript and cited like any other point. Leave out a question the meeting never "
            "answered (the app "
            "lists those itself), and put nothing else in this topic.";
    return text;
}

} // namespace lumivane::PrepSection
