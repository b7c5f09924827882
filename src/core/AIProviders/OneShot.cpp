#include "core/AIProviders/AIEnhancementService.h"

#include "core/Transcripts/MarkedMoments.h"
#include "core/Transcripts/TranscriptPolishPrompt.h"
#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

namespace lumivane {

namespace {

using Service = AIEnhancementService;

Service::PlanInput planInput(const ProviderTarget& target, const std::string& prompt, bool thinking) {
    Service::PlanInput input;
    input.provider = target.provider;
    input.model = target.model;
    input.prompt = prompt;
    input.apiKey = target.apiKey;
    input.customBaseURL = target.customBaseURL;
    input.workspaceID = target.workspaceID;
    input.thinking = thinking;
    return input;
}

// The one-shot pattern: build, send, read; one more attempt without the reasoning mode when the
// provider refuses it. Every error leaves sanitised.
std::string oneShot(CloudAIClearance& clearance, const ProviderTarget& target, const std::string& prompt,
                    const AIProviderSession& session, std::optional<NetworkPurpose> purpose) {
    try {
        bool thinking = target.thinking;
        for (int attempt = 0;; ++attempt) {
            const auto plan = Service::buildRequestPlan(clearance, planInput(target, prompt, thinking), session.hosts);
            std::string reply;
            try {
                reply = Service::send(plan, clearance, target.provider, session, purpose);
            } catch (const AIEnhancementError& error) {
                if (attempt == 0 && Service::fitsReasoningRetry(error, target.provider, thinking)) {
                    thinking = false;
                    continue;
                }
                throw;
            }
            return Service::extractMarkdown(target.provider, reply);
        }
    } catch (...) {
        Service::rethrowSanitized(target.apiKey);
    }
}

bool containsAnyIgnoringCase(const std::string& text, std::initializer_list<const char*> words) {
    const auto lower = lowercased(text);
    for (const char* word : words)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

} // namespace

std::string AIEnhancementService::enhance(CloudAIClearance& clearance, const ProviderTarget& target,
                                          const std::string& prompt, const AIProviderSession& session,
                                          std::optional<NetworkPurpose> purpose) {
    return oneShot(clearance, target, prompt, session, purpose);
}

void AIEnhancementService::testConnection(const ProviderTarget& target, const AIProviderSession& session) {
    const auto clearance = CloudAIClearance::noContent();
    oneShot(*clearance, target, "Reply with only the word: OK", session, NetworkPurpose::keyTest);
}

std::string AIEnhancementService::generateTitle(CloudAIClearance& clearance, const ProviderTarget& target,
                                                const std::string& noteMarkdown, const AIProviderSession& session) {
    if (!titleRequestHasWords(noteMarkdown)) return "";
    return sanitizeTitle(oneShot(clearance, target, titlePrompt(noteMarkdown), session, NetworkPurpose::title));
}

std::string AIEnhancementService::tidyNote(CloudAIClearance& clearance, const ProviderTarget& target,
                                           const std::string& noteMarkdown, const AIProviderSession& session) {
    return cleanTidyReply(oneShot(clearance, target, tidyPrompt(noteMarkdown), session, NetworkPurpose::tidy));
}

std::vector<std::string> AIEnhancementService::polishTranscript(CloudAIClearance& clearance,
                                                                const ProviderTarget& target,
                                                                const std::vector<std::string>& paragraphs,
                                                                const AIProviderSession& session,
                                                                std::optional<NetworkPurpose> purpose) {
    const auto reply = oneShot(clearance, target, TranscriptPolishPrompt::prompt(paragraphs), session, purpose);
    auto parsed = TranscriptPolishPrompt::parse(reply, paragraphs.size());
    if (!parsed) throw AIEnhancementError::unreadableResponse();
    return std::move(*parsed);
}

MeetingNotes AIEnhancementService::enhanceStructured(CloudAIClearance& clearance, const ProviderTarget& target,
                                                     const std::string& prompt, const AIProviderSession& session,
                                                     const ResponseAction& onResponse) {
    try {
        const auto attempt = [&](bool thinking, bool toolFallback) {
            auto input = planInput(target, prompt, thinking);
            input.structuredOutputSchema = MeetingNotesComposer::jsonSchema();
            input.anthropicToolFallback = toolFallback;
            const auto plan = buildRequestPlan(clearance, input, session.hosts);
            return send(plan, clearance, target.provider, session, NetworkPurpose::note, onResponse);
        };
        const auto fitsToolRule = [&](const AIEnhancementError& error) {
            return error.which() == AIEnhancementError::Case::httpFailure && error.status() == 400 &&
                   target.provider == EnhancementProvider::anthropic &&
                   containsAnyIgnoringCase(error.detail(), {"output_config", "format", "tool_choice"});
        };
        std::string reply;
        try {
            reply = attempt(target.thinking, false);
        } catch (const AIEnhancementError& first) {
            std::optional<AIEnhancementError> failure = first;
            if (fitsReasoningRetry(first, target.provider, target.thinking)) {
                try {
                    reply = attempt(false, false);
                    failure.reset();
                } catch (const AIEnhancementError& second) {
                    failure = second;
                }
            }
            if (failure) {
                if (!fitsToolRule(*failure)) throw *failure;
                reply = attempt(false, true);
            }
        }
        return extractMeetingNotes(target.provider, reply);
    } catch (...) {
        rethrowSanitized(target.apiKey);
    }
}

bool AIEnhancementService::titleRequestHasWords(const std::string& noteMarkdown) {
    return text::containsLetterOrNumber(MarkedMoments::removingSection(noteMarkdown));
}

std::string AIEnhancementService::titlePrompt(const std::string& noteMarkdown) {
    static const std::string fixed =
        "Write a title for this meeting note.\n"
        "\n"
        "Rules:\n"
        "- Between two and six words.\n"
        "- Name the actual subject, using words that appear in the note.\n"
        "- No date, no time, no the word \"meeting\", no quotation marks.\n"
        "- Reply with the title alone and nothing else.\n"
        "\n";
    return fixed + text::prefixGraphemes(MarkedMoments::removingSection(noteMarkdown), 4000);
}

std::string AIEnhancementService::sanitizeTitle(const std::string& reply) {
    std::string title = trimmedWhitespaceAndNewlines(reply);
    {
        // Only the first line.
        const auto utf32 = text::toUtf32(title);
        std::u32string first;
        for (const char32_t c : utf32) {
            if (c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029) break;
            first += c;
        }
        title = text::toUtf8(first);
    }
    if (title.size() >= 6 && lowercased(title.substr(0, 6)) == "title:") title.erase(0, 6);
    const auto strippable = [](char32_t c) {
        return c == U' ' || c == U'"' || c == 0x201C || c == 0x201D || c == U'\'' || c == U'*' || c == U'#';
    };
    auto utf32 = text::toUtf32(title);
    std::size_t begin = 0, end = utf32.size();
    while (begin < end && strippable(utf32[begin])) ++begin;
    while (end > begin && strippable(utf32[end - 1])) --end;
    utf32 = utf32.substr(begin, end - begin);
    while (!utf32.empty() && utf32.back() == U'.') utf32.pop_back();
    title = text::toUtf8(utf32);
    std::size_t left = 0, right = title.size();
    while (left < right && (title[left] == ' ' || title[left] == '\t')) ++left;
    while (right > left && (title[right - 1] == ' ' || title[right - 1] == '\t')) --right;
    return text::prefixGraphemes(title.substr(left, right - left), 80);
}

std::string AIEnhancementService::tidyPrompt(const std::string& noteMarkdown) {
    static const std::string fixed =
        "Tidy these rough notes. Change their form only.\n"
        "\n"
        "Rules:\n"
        "- Keep every fact, name, number, date and decision exactly as written. Add nothing and leave nothing out.\n"
        "- Keep the writer's own words and language wherever you can.\n"
        "- Use short headings, bullets and to-do boxes (\"- [ ] \") where the notes already read that way. A line "
        "that asks someone to do something is a to-do.\n"
        "- Fix only spelling, spacing and obvious typos.\n"
        "- No summary, no title of your own, no advice and no comments.\n"
        "- Reply with the tidied notes in Markdown and nothing else.\n"
        "\n"
        "Notes:\n";
    return fixed + text::prefixGraphemes(noteMarkdown, tidyCharacterLimit);
}

std::string AIEnhancementService::cleanTidyReply(const std::string& reply) {
    const std::string trimmed = trimmedWhitespaceAndNewlines(reply);
    if (!trimmed.starts_with("```")) return trimmed;
    auto lines = text::splitAtLineFeeds(trimmed);
    lines.erase(lines.begin());
    if (!lines.empty() && text::trimmedHorizontal(lines.back()) == "```") lines.pop_back();
    return trimmedWhitespaceAndNewlines(text::joined(lines, "\n"));
}

} // namespace lumivane
