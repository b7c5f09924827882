#include "core/Templates/PrepSection.h"

#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

#include <algorithm>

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

namespace {

std::string trimmedOf(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

// The place of the rest and the section in a note: the rest, trimmed, then the section.
std::string placed(const std::string& rest, const std::string& section) {
    const auto trimmed = trimmedWhitespaceAndNewlines(rest);
    return trimmed.empty() ? section : trimmed + "\n\n" + section;
}

bool answers(const std::string& line, const PrepQuestion& question) {
    const std::string body = line.size() < 2 ? std::string() : line.substr(2);
    const auto folded = text::foldedLowercase(trimmedOf(body, " *_"));
    const auto prompt = text::foldedLowercase(question.prompt);
    if (!folded.starts_with(prompt))
        return false;
    const auto after = trimmedOf(std::string_view(folded).substr(prompt.size()), " \t");
    return after.empty() || after.front() == ':';
}

} // namespace

SplitNote splitSection(std::string_view markdown) {
    SplitNote split;
    std::vector<std::string> rest;
    bool inside = false;
    for (auto& line : text::splitAtLineFeeds(markdown)) {
        if (line.starts_with("## ") || line.starts_with("### ")) {
            const auto name =
                text::trimmedHorizontal(std::string_view(line).substr(line.find_first_not_of('#')));
            if (line.starts_with("## ") && lowercased(name) == lowercased(title)) {
                inside = true;
                continue;
            }
            inside = false;
            rest.push_back(std::move(line));
        } else if (!inside) {
            rest.push_back(std::move(line));
        } else if (line.starts_with("- ") || line.starts_with("* ")) {
            split.sectionLines.push_back(std::move(line));
        } else if (line.starts_with("    ") && !split.sectionLines.empty()) {
            split.sectionLines.back() += "\n" + line;
        }
    }
    split.rest = text::joined(rest, "\n");
    return split;
}

std::string finalize(std::string_view markdown, const std::optional<MeetingPrep>& prep) {
    if (!prep || prep->questions().empty())
        return std::string(markdown);
    const auto split = splitSection(markdown);
    std::vector<std::string> lines;
    for (const auto& question : prep->questions()) {
        const auto answer = std::find_if(split.sectionLines.begin(), split.sectionLines.end(),
                                         [&](const std::string& line) { return answers(line, question); });
        lines.push_back(answer != split.sectionLines.end()
                            ? *answer
                            : "- " + question.prompt + ": " + std::string(notDiscussed));
    }
    const std::string section = "## " + std::string(title) + "\n\n" + text::joined(lines, "\n");
    return placed(split.rest, section);
}

} // namespace lumivane::PrepSection
