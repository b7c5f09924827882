#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// One way of recognising a person. Here only its name folding, which every matcher of written names
// against people shares.
struct PersonIdentity {
    // The matching key of a name: its words joined by single spaces, composed (NFC) and case-folded.
    // Accents, width and punctuation stay. A name of only white space gives an empty text.
    static std::string foldedName(std::string_view name);
};

} // namespace lumivane
