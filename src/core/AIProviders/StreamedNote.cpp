#include "core/AIProviders/AIEnhancementService.h"
#include "core/OnDeviceNotes/StreamingNoteParser.h"

namespace lumivane {

StreamedNote AIEnhancementService::streamNote(CloudAIClearance& clearance, const ProviderTarget& target,
                                              const std::string& prompt,
                                              const std::vector<NumberedSentence>& sentences,
                                              const AIProviderSession& session,
                                              const std::function<void()>& onFirstText,
                                              const std::function<void(const std::string&)>& onUpdate) {
    // Touched only on the main executor: the text handler, finishing and the final reads. A retry
    // follows only an HTTP failure, before any text, so one parser serves every attempt.
    StreamingNoteParser parser(sentences);
    const TextAction onText = [&](const std::string& piece) {
        if (parser.receivedCharacters() == 0 && !piece.empty() && onFirstText)
            onFirstText();
        if (parser.append(piece) && onUpdate)
            onUpdate(parser.visibleMarkdown());
    };

    bool streamed = false;
    const bool endedWithMarker =
        streamWithRetries(clearance, target, prompt, {}, session, NetworkPurpose::note, onText, &streamed);
    try {
        if (streamed && !endedWithMarker)
            throw AIEnhancementError::unreadableResponse();
        StreamedNote note;
        session.onMain([&] {
            const auto markdown = parser.finish();
            if (!markdown)
                throw AIEnhancementError::emptyResponse();
            if (onUpdate)
                onUpdate(*markdown);
            note.markdown = *markdown;
            note.citedIDs = parser.citedIDs();
            note.droppedUnresolved = parser.droppedUnresolved();
            note.receivedCharacters = parser.receivedCharacters();
        });
        return note;
    } catch (...) {
        rethrowSanitized(target.apiKey);
    }
}

} // namespace lumivane
