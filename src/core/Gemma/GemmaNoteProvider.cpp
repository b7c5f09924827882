#include "core/Gemma/GemmaNoteProvider.h"

#include "core/Gemma/GemmaChat.h"
#include "core/Gemma/GemmaStopForwarding.h"
#include "core/Localization/Localization.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/concurrency/Cancellation.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>

namespace lumivane {

namespace {

// Set once before the first reader; a mutex keeps later reads consistent all the same.
std::mutex providerMutex;
std::shared_ptr<GemmaNoteProviding> installedProvider;

std::string kindOf(GemmaFailureKind kind) { return std::string(rawValue(kind)); }

} // namespace

GemmaNoteProvider::NoteWriting GemmaNoteProvider::localNoteWriting() {
    return [](GemmaModelSlot& slot, GemmaNoteLength length, const std::string& footer,
              const std::function<std::optional<std::string>(const std::string&)>& titleRequest,
              const std::function<std::string(const std::string&)>& sanitizeTitle, const GemmaNoteRequest& request,
              const GemmaNoteProgress& progress, const RunContext& context) {
        const GemmaNoteWriter writer(slot, length, footer, std::nullopt, titleRequest, sanitizeTitle);
        return writer.write(request, progress, context);
    };
}

bool GemmaNoteProvider::modelPresent() const {
    struct stat info {};
    if (!downloads || stat(downloads->modelURL().c_str(), &info) != 0) return false;
    return static_cast<std::uint64_t>(info.st_size) == downloads->pin().bytes;
}

bool GemmaNoteProvider::isReady() const { return isOffered() && modelPresent(); }

std::optional<std::string> GemmaNoteProvider::notReadyReason() const {
    if (!isOffered()) return "not offered on this computer";
    if (modelPresent()) return std::nullopt;
    return "no model file";
}

std::optional<std::string> GemmaNoteProvider::refusalContext(const Uuid& meetingID) const {
    std::vector<std::string> texts;
    if (const auto warm = slot->warmRefusal(meetingID)) texts.push_back("warm session refused at start: " + *warm);
    if (const auto memory = slot->lastMemoryRefusal()) {
        texts.push_back("memory gate refused a load: " + memory->logFields());
    }
    if (texts.empty()) return std::nullopt;
    std::string joined = texts.front();
    for (std::size_t i = 1; i < texts.size(); ++i) joined += ", " + texts[i];
    return joined;
}

std::optional<OnDeviceNoteResult> GemmaNoteProvider::write(const GemmaNoteRequest& request,
                                                           const GemmaNoteProgress& progress,
                                                           const RunContext& context) {
    if (!isOffered() || !modelPresent() || !writeNote) return std::nullopt;
    const auto chosenLength = length();
    const auto chosenFooter = footer();
    struct UnloadAfter {
        GemmaModelSlot& slot;
        ~UnloadAfter() { slot.unloadIfIdle(); }
    } unloadAfter{*slot};
    return writeNote(*slot, chosenLength, chosenFooter, titleRequest, sanitizeTitle, request, progress, context);
}

std::optional<std::string> GemmaNoteProvider::writeShort(const std::string& prompt, std::int64_t cap,
                                                         const RunContext& context) {
    if (!isOffered() || !modelPresent()) return std::nullopt;
    GemmaCancel cancel;
    std::optional<std::string> answer;
    try {
        GemmaStopForwarding forwarding(context.stopToken(), cancel, *slot);
        const auto written = slot->with([&](Gemma& gemma) {
            return forwarding.holding([&] { return gemma.write(prompt, cap, GemmaSampling::greedy(), cancel); });
        });
        answer = GemmaChat::clean(written.text);
    } catch (const GemmaFailure& failure) {
        slot->unloadIfIdle();
        if (failure.kind() == GemmaFailureKind::cancelled) throw CancellationError();
        throw GemmaNoteError(kindOf(failure.kind()));
    } catch (const CancellationError&) {
        slot->unloadIfIdle();
        throw;
    } catch (...) {
        slot->unloadIfIdle();
        throw GemmaNoteError("other");
    }
    slot->unloadIfIdle();
    return answer;
}

namespace GemmaWords {
std::string footer() { return L("Written on-device with Gemma"); }
} // namespace GemmaWords

namespace OnDeviceGemma {

std::shared_ptr<GemmaNoteProviding> provider() {
    std::lock_guard lock(providerMutex);
    return installedProvider;
}

void setProvider(std::shared_ptr<GemmaNoteProviding> provider) {
    std::lock_guard lock(providerMutex);
    installedProvider = std::move(provider);
}

bool isReady() {
    const auto current = provider();
    return current && current->isReady();
}

std::string decisionLine(const Decision& decision, const std::optional<std::string>& context) {
    std::string text;
    switch (decision.kind) {
    case Decision::Kind::notUsed: text = "not used, " + decision.text + ", using the next writer"; break;
    case Decision::Kind::writerFailed: text = "failed, kind: " + decision.text + ", using the next writer"; break;
    case Decision::Kind::wrote: text = "wrote the note"; break;
    case Decision::Kind::returnedNothing: text = "returned no note, using the next writer"; break;
    }
    std::string line = "Gemma writer at Stop: " + text;
    if (context) line += ", " + *context;
    return line;
}

std::optional<OnDeviceNoteResult> attempt(const std::shared_ptr<GemmaNoteProviding>& provider,
                                          const GemmaNoteRequest& request, const GemmaNoteProgress& progress,
                                          const RunContext& context) {
    // The reason and the refusal context are asked of the provider only when a line is wanted.
    const auto wanted = ProcessingDiagnostics::isSet();
    if (!provider) {
        if (wanted) ProcessingDiagnostics::send(decisionLine({Decision::Kind::notUsed, "not offered on this computer"}, std::nullopt));
        return std::nullopt;
    }
    const auto meetingID = request.meeting.id;
    const auto log = [&](const Decision& decision) {
        if (wanted) ProcessingDiagnostics::send(decisionLine(decision, provider->refusalContext(meetingID)));
    };
    if (!provider->isReady()) {
        if (wanted) log({Decision::Kind::notUsed, provider->notReadyReason().value_or("not ready")});
        return std::nullopt;
    }
    std::string kind;
    try {
        auto note = provider->write(request, progress, context);
        log({note ? Decision::Kind::wrote : Decision::Kind::returnedNothing, {}});
        return note;
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const GemmaNoteError& error) {
        kind = error.text();
    } catch (const GemmaFailure& failure) {
        kind = kindOf(failure.kind());
    } catch (...) {
        kind = "other";
    }
    log({Decision::Kind::writerFailed, kind});
    return std::nullopt;
}

} // namespace OnDeviceGemma

bool isOnDeviceNoteWriterAvailable() { return OnDeviceGemma::isReady(); }

} // namespace lumivane
