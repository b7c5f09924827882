#include "core/KeepOnDevice/NoteWrittenWhere.h"

#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"

namespace lumivane {

namespace {

NoteWrittenWhere kept(bool syncOn) {
    return {syncOn ? NoteWrittenWhere::Case::keptOnYourDevices : NoteWrittenWhere::Case::keptOnThisDevice, {}};
}

NoteWrittenWhere byWriter(std::optional<NoteWriterKind> noteWriter) {
    if (noteWriter == NoteWriterKind::onDeviceModel) return {NoteWrittenWhere::Case::writtenOnThisDevice, {}};
    return {NoteWrittenWhere::Case::highlightsOnly, {}};
}

} // namespace

NoteWrittenWhere NoteWrittenWhere::of(bool keepOnDevice, bool syncOn, const std::optional<std::string>& keyProvider,
                                      std::optional<NoteWriterKind> noteWriter) {
    if (keepOnDevice) return kept(syncOn);
    if (keyProvider) return {Case::yourKey, keyProvider};
    return byWriter(noteWriter);
}

NoteWrittenWhere NoteWrittenWhere::of(bool keepOnDevice, bool syncOn, bool keyWroteNote,
                                      const std::optional<std::string>& keyProvider,
                                      std::optional<NoteWriterKind> noteWriter) {
    if (keepOnDevice) return kept(syncOn);
    if (!keyWroteNote) return byWriter(noteWriter);
    return {Case::yourKey, keyProvider};
}

std::string NoteWrittenWhere::text(KeepDevice device) const {
    const bool computer = device == KeepDevice::mac;
    switch (which) {
    case Case::yourKey: return provider ? LFormat("Your key · %@", {*provider}) : L("Your key");
    case Case::keptOnThisDevice: return L(computer ? "On this computer only" : "On this phone only");
    case Case::keptOnYourDevices: return L("On your devices only");
    case Case::writtenOnThisDevice: return L(computer ? "Written on this computer" : "Written on this phone");
    case Case::highlightsOnly: return L("Highlights only");
    }
    return {};
}

std::string NoteWrittenWhere::systemImage(KeepDevice device) const {
    switch (which) {
    case Case::yourKey: return "key";
    case Case::keptOnThisDevice:
    case Case::keptOnYourDevices: return "lock";
    case Case::writtenOnThisDevice: return std::string(keep_device::symbol(device));
    case Case::highlightsOnly: return "text.quote";
    }
    return {};
}

KeepChipFace KeepChipFace::of(const NoteWrittenWhere& where, bool hasNote, KeepDevice device) {
    if (where.isKept()) return {"lock", where.text(device), true};
    if (hasNote) return {where.systemImage(device), where.text(device), false};
    return {"lock.open", KeepOnDeviceWords::switchTitle(device), false};
}

} // namespace lumivane
