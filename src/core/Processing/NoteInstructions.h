#pragma once

#include "core/Processing/NoteStyle.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The fixed instruction texts of every prompt that asks a model to write a meeting note, and the
// paragraphs made from the user's settings. The texts are part of the product: they are reproduced
// exactly. Every non-empty paragraph begins with two line breaks.
namespace NoteInstructions {

const std::string& noOwner();
const std::string& speakerLabelRule();
const std::string& noteEvidenceRules();
const std::string& streamingShape();
const std::string& markdownNoteInstructions();
// With its two leading line breaks.
const std::string& typedNotesParagraph();
// Template sections that have a place of their own in every note, compared in lower case.
const std::set<std::string>& sectionsWithTheirOwnField();

std::string structuredInstructions(NoteStyle style);
std::string streamingInstructions(NoteStyle style);
// The template's topic titles (decisions, next steps and open questions left out); empty without any.
std::string templateShapeInstructions(const std::optional<std::string>& templateDisplayName,
                                      const std::vector<std::string>& sections, std::string_view ownPlace);
std::string profileInstructions(const std::optional<std::string>& profile);
std::optional<std::string> ownerFirstName(std::string_view profile);
std::string ownerNameInstruction(std::string_view profile);
std::string noteLanguageInstructions(const std::optional<std::string>& language);
std::string namesInstructions(const std::optional<std::string>& namesLine);

} // namespace NoteInstructions
} // namespace lumivane
