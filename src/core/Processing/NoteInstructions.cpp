#include "core/Processing/NoteInstructions.h"

#include "core/text/UnicodeText.h"


namespace lumivane::NoteInstructions {

const std::string& noOwner() {
    static const std::string text = std::string("No owner");
    return text;
}

const std::string& speakerLabelRule() {
    static const std::string text = std::string("Labels such as Them, Room, Speaker 1 or Speaker 2 only show where a voice came from; they are not names. Never write them into the note. Write each point as what was said or agreed, and leave out who said it unless a real name is known. Name a person only with a name the transcript, the attendees or the names list gives, and a next step whose owner has only a label is ") + noOwner() + std::string(".");
    return text;
}

const std::string& noteEvidenceRules() {
    static const std::string text = std::string("Use only the supplied evidence. Never invent names, figures, dates, decisions, owners or deadlines. Every point, detail, decision, next step and open question must cite the numbered transcript turn id(s) it comes from, using the ids exactly as numbered, never a timecode. Give a next step an owner only when the transcript names who will do it; when nobody took it on, its owner is ") + noOwner() + std::string(", never a name guessed from who spoke nearby. Record a decision only when someone clearly settled it; record a next step only when someone committed to it. ") + speakerLabelRule();
    return text;
}

const std::string& streamingShape() {
    static const std::string text = std::string("The shape, line by line. The app reads the note while you write it, so keep to it exactly:\n- Each topic starts with a line `## Topic title`.\n- Each point is a line `- point [12]`. A detail under a point is the same line indented four spaces: `    - detail [14]`.\n- End every line with the turn id(s) it is drawn from, in square brackets: `[12]` or `[12, 14]`, and nothing after them. The app turns them into links to the moment it was said, and drops a line without them.\n- After the topics come `## Decisions`, then `## Next steps`, then `## Open questions`, each only when it has something. Write each next step as `- [ ] what to do (Owner) [ids]`, where Owner is the person the transcript names, or `(") + noOwner() + std::string(")` when nobody took it on.\n- No title line, nothing before the first heading, no bold, no tables and no code fences.");
    return text;
}

const std::string& markdownNoteInstructions() {
    static const std::string text = std::string("Turn the raw meeting notes into polished, scannable notes. The user's typed notes signal what mattered; their timestamps identify nearby transcript evidence. If the user wrote no notes, build the result from the template and transcript alone.\n\nUse only the supplied evidence. Never invent names, figures, dates, decisions, owners, or deadlines. If evidence is unclear, omit it or mark it “(unclear).” Preserve exact names and numbers. End every bullet, in every section, with the timecode of the transcript line(s) it comes from, in the exact form `` `HH:MM:SS` `` (backticks included) - copy it from the `[HH:MM:SS Speaker]` tag on the transcript line the point is drawn from, using the EARLIEST such line when a point draws on several. This is not decoration: the app reads this literal syntax to let someone click a point and jump straight to the moment it was said, and a bullet with no timecode is one nobody can verify. Use GitHub-flavored Markdown and drop empty sections. End with `## Decisions` and `## Next steps`. Under `## Next steps`, write each item as a GFM checkbox (`- [ ] text`), never a plain bullet - the app reads this literal syntax to build a cross-meeting to-do list, so a plain `- ` there is invisible to it; the timecode still goes at the end of the line, after the checkbox text. Do not reproduce the full transcript; Lumivane appends it separately as the final collapsible section. ");
    return text;
}

const std::string& typedNotesParagraph() {
    static const std::string text = std::string("\n\nThe note owner typed some notes while the meeting was recorded. Each carries the recording time it was typed at. They show what mattered to the owner, so weave every one into the note at that moment: the point drawn from the transcript said just before and around its time. Prefer the owner's wording and emphasis over your own, and never drop a typed note. A typed note marked \"no time\" was written after the meeting; place it where it fits.");
    return text;
}

const std::set<std::string>& sectionsWithTheirOwnField() {
    static const std::set<std::string> sections = {"decisions", "next steps", "open questions"};
    return sections;
}

namespace {

const std::string& leadSentence() {
    static const std::string text = std::string("Write the meeting note a sharp colleague would want to read tomorrow");
    return text;
}

const std::string& shortSuffix() {
    static const std::string text = std::string(" in about a minute");
    return text;
}

const std::string& structuredOutput() {
    static const std::string text = std::string(", returned through the tool/schema you were given, never as prose or Markdown. ");
    return text;
}

const std::string& markdownOutput() {
    static const std::string text = std::string(", as Markdown in the shape below and nothing else. ");
    return text;
}

const std::string& compactBody() {
    static const std::string text = std::string("Group the meeting into its main topics, in the order it moved through them, each with a short noun-phrase title, and fold a passing remark into the topic it belongs to rather than giving it a topic of its own. Give each topic two to five points. A point is one concrete thing that was said or agreed, in one short line: keep the names, numbers, dates, amounts, product names and reasons exactly as spoken. Add a detail under a point only for a specific the point cannot hold, and never more than two. Say each thing once: a decision or a next step goes in its own section and is not repeated as a topic point. Never write filler such as 'the team discussed' or 'various options were considered'. The user's typed notes are the outline: every typed note must be reflected, expanded from the transcript around its timecode. If the user typed nothing, build the outline from the transcript and the template order.");
    return text;
}

const std::string& fullBody() {
    static const std::string text = std::string("Cover every distinct topic the meeting moved through, in the order it happened, as its own topic with a short noun-phrase title. Give each topic two to six points. A point is one concrete thing that was said or agreed: keep the names, numbers, dates, amounts, product names, reasons and examples exactly as spoken. Put supporting specifics under the point as details rather than padding the point. Never write filler such as 'the team discussed' or 'various options were considered'. The user's typed notes are the outline: every typed note must be reflected, expanded from the transcript around its timecode. If the user typed nothing, build the outline from the transcript and the template order.");
    return text;
}

const std::string& structuredClosing() {
    static const std::string text = std::string(" Leave a section empty rather than fill it. Title: three to seven words naming the actual subject, never the literal words 'Meeting about' or 'Meeting'.");
    return text;
}

const std::string& markdownClosing() {
    static const std::string text = std::string(" Leave a section out rather than fill it.");
    return text;
}

} // namespace

std::string structuredInstructions(NoteStyle style) {
    const bool shorter = style == NoteStyle::shorter;
    return leadSentence() + (shorter ? shortSuffix() : std::string()) + structuredOutput() +
           (shorter ? compactBody() : fullBody()) + "\n\n" + noteEvidenceRules() + structuredClosing();
}

std::string streamingInstructions(NoteStyle style) {
    const bool shorter = style == NoteStyle::shorter;
    return leadSentence() + (shorter ? shortSuffix() : std::string()) + markdownOutput() +
           (shorter ? compactBody() : fullBody()) + "\n\n" + noteEvidenceRules() + markdownClosing() + "\n\n" +
           streamingShape();
}

std::string templateShapeInstructions(const std::optional<std::string>& templateDisplayName,
                                      const std::vector<std::string>& sections, std::string_view ownPlace) {
    if (!templateDisplayName) return {};
    std::vector<std::string> quoted;
    for (const auto& section : sections) {
        if (sectionsWithTheirOwnField().contains(text::lowercased(text::trimmed(section)))) continue;
        quoted.push_back("\"" + section + "\"");
    }
    if (quoted.empty()) return {};
    return "\n\nThe note owner chose the " + *templateDisplayName +
           " template for this note, so write it in that shape. Instead of one topic per subject in meeting order, use these "
           "topic titles, word for word and in this order: " +
           text::joined(quoted, ", ") +
           ". Put every point under the title it belongs to. Leave out a title the meeting never touched rather than fill "
           "it, and if something that matters fits none of them, add it as one last topic with its own short title. "
           "Decisions and next steps still go in their own " +
           std::string(ownPlace) + ".";
}

std::optional<std::string> ownerFirstName(std::string_view profile) {
    static constexpr std::string_view prefix = "The note owner is ";
    if (!text::startsWith(profile, prefix)) return std::nullopt;
    const auto words = text::splitOnWhitespace(profile.substr(prefix.size()));
    if (words.empty()) return std::nullopt;
    std::string first = words.front();
    while (!first.empty() && (first.front() == ',' || first.front() == '.')) first.erase(0, 1);
    while (!first.empty() && (first.back() == ',' || first.back() == '.')) first.pop_back();
    if (first.empty()) return std::nullopt;
    return first;
}

std::string ownerNameInstruction(std::string_view profile) {
    const auto name = ownerFirstName(profile);
    if (!name) return {};
    return "\n\nThe transcript tags the note owner's own voice \"Me\". In the note, call that person " + *name +
           ", never \"Me\" or \"You\": an action item they own starts with their name, for example \"" + *name +
           ": send the deck\".";
}

std::string profileInstructions(const std::optional<std::string>& profile) {
    if (!profile) return {};
    const auto trimmedProfile = text::trimmed(*profile);
    if (trimmedProfile.empty()) return {};
    return "\n\nAbout the note owner, as background only: " + trimmedProfile +
           " Use this to understand who is speaking, to spell names, roles and company terms correctly, and to judge "
           "what matters to them. Never write it into the note and never present it as something said in the meeting." +
           ownerNameInstruction(trimmedProfile);
}

std::string noteLanguageInstructions(const std::optional<std::string>& language) {
    if (!language) return {};
    const auto name = text::trimmed(*language);
    if (name.empty()) return {};
    return "\n\nWrite everything you produce in " + name +
           ", whatever language the meeting was held in. Keep any quote from the transcript word for word in the language "
           "it was spoken, and never translate a quote. Keep names, numbers, timecodes and sentence ids exactly as they "
           "are, and keep any heading, section name or syntax these instructions spell out exactly as written.";
}

std::string namesInstructions(const std::optional<std::string>& namesLine) {
    if (!namesLine) return {};
    const auto line = text::trimmed(*namesLine);
    if (line.empty()) return {};
    return "\n\n" + line + ". Write each name or term as spelled here, even where the transcript spells it another way.";
}

} // namespace lumivane::NoteInstructions
