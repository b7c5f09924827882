#pragma once

namespace lumivane::storage {

// The SQL texts of the index schema that more than one place runs: the migrations, and the storage
// self-test that builds old-version files by hand from the very same texts.
struct StorageSchema {
    // Version 1: meetings, transcript segments, typed-note lines and written notes, their FTS5 tables
    // with external content and the triggers that keep those in step.
    static const char* const versionOneScript;
    // Version 2: the two columns a version-1 meetings table lacks.
    static const char* const addTemplateIDColumn;
    static const char* const addCaptureModeColumn;
};

} // namespace lumivane::storage
